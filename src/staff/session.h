#pragma once
// Who is logged in and at which access level: the process-wide state the main window, the
// login and the screens share.
#include <QString>
#include <QStringList>

namespace kelda {

extern bool LoggedIn;
extern QString CurrentUserName;
extern QString CurrentUserLevel;

namespace level {
inline const QString Master = QStringLiteral("마스터");
inline const QString Restricted = QStringLiteral("사용제한");
inline const QString Denied = QStringLiteral("사용불가");
} // namespace level

// The main menu items a level may not use (by objectName).
QStringList DisabledMenuItems(const QString& userLevel);
// True when the level may use the menu item; the screens check this again when they open.
bool MayUse(const QString& userLevel, const QString& menuItem);

} // namespace kelda
