#include "staff/session.h"

#include "store/store_error.h"

namespace kelda {

bool LoggedIn = false;
QString CurrentUserName;
QString CurrentUserLevel;

QStringList DisabledMenuItems(const QString& userLevel)
{
    if (userLevel == level::Restricted)
        return {QStringLiteral("menuImport"), QStringLiteral("menuAccount"), QStringLiteral("menuCompany"),
                QStringLiteral("menuSetup"), QStringLiteral("menuRestore"), QStringLiteral("menuReport1"),
                QStringLiteral("menuReport2"), QStringLiteral("menuDataImport")};
    if (userLevel == level::Denied)
        return {QStringLiteral("menuImport"), QStringLiteral("menuSales"), QStringLiteral("menuAccount"),
                QStringLiteral("menuCompany"), QStringLiteral("menuSangpum"), QStringLiteral("menuSaunpum"),
                QStringLiteral("menuDamdang"), QStringLiteral("menuZipcode"), QStringLiteral("menuSetup"),
                QStringLiteral("menuRestore"), QStringLiteral("menuReport1"), QStringLiteral("menuReport2"),
                QStringLiteral("menuAbout"), QStringLiteral("menuUpdate"), QStringLiteral("menuSchecdule"),
                QStringLiteral("menuUser"), QStringLiteral("menuDataImport")};
    return {};
}

bool MayUse(const QString& userLevel, const QString& menuItem)
{
    return !DisabledMenuItems(userLevel).contains(menuItem);
}

bool MayDelete(const QString& userLevel)
{
    return userLevel != level::Restricted && userLevel != level::Denied;
}

void RefuseDeletion(const QString& userLevel, const QString& what)
{
    if (!MayDelete(userLevel))
        throw StoreError(QStringLiteral("사용할 권한이 없습니다.\r\r") + what);
}

} // namespace kelda
