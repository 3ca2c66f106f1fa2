#include "platform/ui/printers.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

namespace kelda {
namespace {
std::optional<QStringList>& overrideList()
{
    static std::optional<QStringList> names;
    return names;
}
} // namespace

QStringList printerNames()
{
    if (overrideList())
        return *overrideList();
    return QPrinterInfo::availablePrinterNames();
}

void setPrinterNamesOverride(const QStringList& names)
{
    overrideList() = names;
}

void resetPrinterNamesOverride()
{
    overrideList().reset();
}

bool selectPrinter(QPrinter& printer, int index)
{
    const QStringList names = printerNames();
    if (index < 0 || index >= names.size())
        return false;
    printer.setPrinterName(names[index]);
    return printer.isValid();
}

} // namespace kelda
