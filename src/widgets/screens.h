#pragma once
// Screen openers by name. Every screen registers the function that opens it (modal, owned by
// the given window) under the name of the menu item or action that opens it, in
// registerAllScreens(); the main window and the other screens open screens only through here.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kelda::ui {

using ScreenOpener = std::function<void(QWidget* owner)>;

void registerScreen(const QString& name, ScreenOpener opener);
bool hasScreen(const QString& name);
// Opens the screen and returns when it closes; false when no such screen exists.
bool openScreen(const QString& name, QWidget* owner);

// Registers every screen of the program; called once at start (and by tests).
void registerAllScreens();

} // namespace kelda::ui
