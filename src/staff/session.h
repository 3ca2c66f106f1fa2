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

// Deleting customers, transactions and consultations (a transaction's deletion reverses it) is
// refused to "사용제한" and "사용불가". The operations check it; the screens grey their buttons by
// it.
bool MayDelete(const QString& userLevel);
// Throws StoreError "사용할 권한이 없습니다." with what is refused when the level may not delete.
void RefuseDeletion(const QString& userLevel, const QString& what);

} // namespace kelda
