// Every screen name the program opens is served by the program's own registerAllScreens: the
// items of the main menu, the screens the program opens by itself ("login", "autoBackup",
// "autoUpdate") and those other screens open by name. The names are read from the sources, so
// a new opener with a name nobody registers fails here, not in the shop.
#include "widgets/screens.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace kelda::ui;

namespace {

QString readSource(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Names in openScreen("...") and openScreenOrSay("...") calls anywhere in src/.
QSet<QString> namesOpenedInSources()
{
    static const QRegularExpression call(QStringLiteral("openScreen(?:OrSay)?\\(\\s*QStringLiteral\\(\"([A-Za-z0-9_]+)\"\\)"));
    QSet<QString> names;
    QDirIterator it(QStringLiteral(KELDA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = readSource(it.next());
        for (const QRegularExpressionMatch& m : call.globalMatch(text))
            names.insert(m.captured(1));
    }
    return names;
}

} // namespace

TEST(ScreenNames, EveryNameTheProgramOpensIsRegisteredByTheProgram)
{
    const QString mainWindow = readSource(QStringLiteral(KELDA_SOURCE_DIR "/src/app/ui/frm_main.cpp"));
    ASSERT_FALSE(mainWindow.isEmpty());
    // The items of the menu table, {"menuXxx", "caption"} (a top-level menu goes on with its items).
    static const QRegularExpression item(QStringLiteral("\\{\"(menu[A-Za-z0-9]+)\",\\s*\"[^\"]*\"\\}"));
    QSet<QString> menuItems;
    for (const QRegularExpressionMatch& m : item.globalMatch(mainWindow))
        menuItems.insert(m.captured(1));
    EXPECT_EQ(menuItems.size(), 25);
    const QSet<QString> opened = namesOpenedInSources();
    for (const char* hook : {"login", "autoBackup", "autoUpdate", "helpDownload", "menuUtilDown"})
        EXPECT_TRUE(opened.contains(QString::fromLatin1(hook))) << hook;

    // Nothing in this program registered a stand-in before the program's own list.
    for (const QString& name : opened + menuItems)
        ASSERT_FALSE(hasScreen(name) || isScreenToCome(name)) << name.toStdString();
    registerAllScreens();

    // Every screen is built: none of the names says "to come" any more.
    for (const QString& name : opened) {
        EXPECT_TRUE(hasScreen(name)) << name.toStdString();
        EXPECT_FALSE(isScreenToCome(name)) << name.toStdString();
    }
    // An item the main window acts on itself ("종료", "도움말", "프로그램 업데이트") is named there.
    for (const QString& name : menuItems) {
        const bool handled = mainWindow.contains(QStringLiteral("name == QLatin1String(\"%1\")").arg(name));
        EXPECT_TRUE(handled || (hasScreen(name) && !isScreenToCome(name))) << name.toStdString();
    }
    // The download screens are really there, no longer to come.
    for (const char* name : {"autoUpdate", "menuUtilDown", "menuZipcodeDown", "helpDownload", "dspWeb"})
        EXPECT_TRUE(hasScreen(QString::fromLatin1(name)) && !isScreenToCome(QString::fromLatin1(name))) << name;
}
