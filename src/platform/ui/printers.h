#pragma once
// The printers installed on the system, in the system's order.
#include <QStringList>

class QPrinter;

namespace kelda {

QStringList printerNames();
// Replaces the system's list until reset (a test machine has no printers).
void setPrinterNamesOverride(const QStringList& names);
void resetPrinterNamesOverride();

// Points the printer at the system's printer at that position in printerNames() (the settings
// keep the chosen one as a position). Gives false when there is no such printer.
bool selectPrinter(QPrinter& printer, int index);

} // namespace kelda
