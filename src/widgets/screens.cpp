#include "widgets/screens.h"

#include <QHash>

namespace kelda::ui {
namespace {
QHash<QString, ScreenOpener>& registry()
{
    static QHash<QString, ScreenOpener> r;
    return r;
}
} // namespace

void registerScreen(const QString& name, ScreenOpener opener)
{
    registry().insert(name, std::move(opener));
}

bool hasScreen(const QString& name)
{
    return registry().contains(name);
}

bool openScreen(const QString& name, QWidget* owner)
{
    const auto it = registry().constFind(name);
    if (it == registry().constEnd())
        return false;
    it.value()(owner);
    return true;
}

} // namespace kelda::ui
