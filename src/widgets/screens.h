#pragma once
// Screen openers by name. Every screen registers the function that opens it (modal, owned by
// the given window) under the name of the menu item or action that opens it, in
// registerAllScreens(); the main window and the other screens open screens only through here.
// A screen the program names but does not have yet is on the list of screens still to come;
// asking for one says "준비 중인 기능입니다.".
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace kelda::ui {

using ScreenOpener = std::function<void(QWidget* owner)>;
// A screen opened with what its opener hands it (a recipient, a list).
using ScreenOpenerWithArgs = std::function<void(QWidget* owner, const QVariantMap& args)>;

void registerScreen(const QString& name, ScreenOpener opener);
void registerScreenWithArgs(const QString& name, ScreenOpenerWithArgs opener);
bool hasScreen(const QString& name);
// The names of every registered screen, sorted.
QStringList registeredScreenNames();
// Opens the screen and returns when it closes; false when no such screen exists. A store error
// that keeps the screen from opening is shown in a message box (the screen stays closed).
bool openScreen(const QString& name, QWidget* owner, const QVariantMap& args = {});

// The screens still to come; a name that gets registered is no longer one of them. Asking for
// one says "준비 중인 기능입니다.", or what was given for it: a screen the program opens by itself
// (at start, at close) says what the user would have got.
void registerScreensToCome(const QStringList& names);
void registerScreenToCome(const QString& name, const QString& saying);
bool isScreenToCome(const QString& name);
// Opens the screen (true). A screen still to come says so (above); a name that is neither is a
// fault of the program and is reported as an error. Both give false.
bool openScreenOrSay(const QString& name, QWidget* owner, const QVariantMap& args = {});

// Registers every screen of the program; called once at start (and by tests).
void registerAllScreens();

} // namespace kelda::ui
