#pragma once
// What the screens need before the first window opens, in the program and in its tests alike:
// the Korean fonts, Qt's own texts in Korean (OK and Cancel, file and print dialogs, the menus
// of edit boxes) and the program's title on the task bar.
#include <QString>

namespace kelda::ui {

// The short title the task bar and the message boxes show.
inline const QString kApplicationTitle = QStringLiteral("켈다");

// Loads Qt's Korean translations ("qtbase_ko.qm") from Qt's translations folder, else from
// "translations" beside the program. Gives false when neither has them.
bool installQtTranslations();

// Fonts, translations and the title; call once after the QApplication exists.
void setUpApplication();

} // namespace kelda::ui
