#include "widgets/screens.h"

#include "store/store_error.h"
#include "widgets/messages.h"

#include <QHash>

namespace kelda::ui {
namespace {
QHash<QString, ScreenOpenerWithArgs>& registry()
{
    static QHash<QString, ScreenOpenerWithArgs> r;
    return r;
}

// Name → what asking for it says.
QHash<QString, QString>& toCome()
{
    static QHash<QString, QString> names;
    return names;
}
} // namespace

void registerScreen(const QString& name, ScreenOpener opener)
{
    registry().insert(name, [opener = std::move(opener)](QWidget* owner, const QVariantMap&) { opener(owner); });
}

void registerScreenWithArgs(const QString& name, ScreenOpenerWithArgs opener)
{
    registry().insert(name, std::move(opener));
}

bool hasScreen(const QString& name)
{
    return registry().contains(name);
}

QStringList registeredScreenNames()
{
    QStringList names = registry().keys();
    names.sort();
    return names;
}

bool openScreen(const QString& name, QWidget* owner, const QVariantMap& args)
{
    const auto it = registry().constFind(name);
    if (it == registry().constEnd())
        return false;
    const ScreenOpenerWithArgs opener = it.value(); // the screen may register others meanwhile
    try {
        opener(owner, args);
    } catch (const StoreError& e) {
        // A screen whose data cannot be read (the store did not reopen after a restore) does
        // not open; the program goes on.
        ShowError(owner, e.message());
    }
    return true;
}

void registerScreensToCome(const QStringList& names)
{
    for (const QString& name : names)
        registerScreenToCome(name, QStringLiteral("준비 중인 기능입니다."));
}

void registerScreenToCome(const QString& name, const QString& saying)
{
    toCome().insert(name, saying);
}

bool isScreenToCome(const QString& name)
{
    return toCome().contains(name) && !hasScreen(name);
}

bool openScreenOrSay(const QString& name, QWidget* owner, const QVariantMap& args)
{
    if (openScreen(name, owner, args))
        return true;
    if (isScreenToCome(name))
        ShowMessage(owner, toCome().value(name));
    else
        ShowError(owner, QStringLiteral("등록되지 않은 화면입니다: ") + name);
    return false;
}

} // namespace kelda::ui
