#include "app/session.h"

#include "platform/ini_file.h"
#include "platform/program_home.h"

namespace kelda {

bool LoggedIn = false;
QString CurrentUserName;
QString CurrentUserLevel;
SalesInfo Seller;

QStringList DisabledMenuItems(const QString& userLevel)
{
    if (userLevel == level::Restricted)
        return {QStringLiteral("menuImport"), QStringLiteral("menuAccount"), QStringLiteral("menuCompany"),
                QStringLiteral("menuSetup"), QStringLiteral("menuRestore"), QStringLiteral("menuReport1"),
                QStringLiteral("menuReport2")};
    if (userLevel == level::Denied)
        return {QStringLiteral("menuImport"), QStringLiteral("menuSales"), QStringLiteral("menuAccount"),
                QStringLiteral("menuCompany"), QStringLiteral("menuSangpum"), QStringLiteral("menuSaunpum"),
                QStringLiteral("menuDamdang"), QStringLiteral("menuZipcode"), QStringLiteral("menuSetup"),
                QStringLiteral("menuRestore"), QStringLiteral("menuReport1"), QStringLiteral("menuReport2"),
                QStringLiteral("menuAbout"), QStringLiteral("menuUpdate"), QStringLiteral("menuSchecdule"),
                QStringLiteral("menuUser")};
    return {};
}

bool MayUse(const QString& userLevel, const QString& menuItem)
{
    return !DisabledMenuItems(userLevel).contains(menuItem);
}

SalesInfo ReadSalesInfo()
{
    // The maker's contact data are installation settings; a seller's "SaleInfo.ini" replaces
    // any of them.
    const IniFile kelda(homeFile(QStringLiteral("Kelda.ini")));
    const QString m = QStringLiteral("Maker");
    SalesInfo info{kelda.readString(m, QStringLiteral("Home"), QStringLiteral("https://www.kelda.kr")),
                   kelda.readString(m, QStringLiteral("Email"), QStringLiteral("help@kelda.kr")),
                   QStringLiteral("타빅시스템"),
                   kelda.readString(m, QStringLiteral("Tel"), QStringLiteral("1588-0857"))};
    const IniFile ini(homeFile(QStringLiteral("SaleInfo.ini")));
    if (ini.exists()) {
        const QString s = QStringLiteral("SalesInfo");
        info.Home = ini.readString(s, QStringLiteral("Home"), info.Home);
        info.Email = ini.readString(s, QStringLiteral("Email"), info.Email);
        info.Name = ini.readString(s, QStringLiteral("Name"), info.Name);
        info.Tel = ini.readString(s, QStringLiteral("Tel"), info.Tel);
    }
    Seller = info;
    return info;
}

} // namespace kelda
