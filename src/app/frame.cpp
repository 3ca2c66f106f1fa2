#include "app/frame.h"

#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "store/table_cursor.h"
#include "text/text_utils.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace kelda {

SalesInfo Seller;

QString ProgramVersionText()
{
#ifdef KELDA_VERSION
    static const QRegularExpression re(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    const QString v = QStringLiteral(KELDA_VERSION);
    return re.match(v).hasMatch() ? v : QStringLiteral("알수없음");
#else
    return QStringLiteral("알수없음");
#endif
}

bool AutoUpdateWanted(IniFile& ini, const std::function<bool()>& ask)
{
    const int v = ini.readInteger(QStringLiteral("UPDATE"), QStringLiteral("AUTO"), -1);
    if (v == -1) {
        const bool yes = ask && ask();
        WriteAutoUpdate(ini, yes);
        return yes;
    }
    return v == 1;
}

void WriteAutoUpdate(IniFile& ini, bool on)
{
    ini.writeInteger(QStringLiteral("UPDATE"), QStringLiteral("AUTO"), on ? 1 : 0);
}

int DaysSinceBackup(const QDate& today, const QString& backupDate)
{
    const std::optional<QDate> d = ParseDateText(backupDate);
    if (!d)
        return 0;
    return int(std::llabs(d->daysTo(today)));
}

bool BackupDue(const QDate& today, const QString& backupDate, double backupChk)
{
    return DaysSinceBackup(today, backupDate) >= std::llround(backupChk);
}

bool BackupReminder(TableCursor& setup, const QDate& today, const std::function<void()>& showBackup)
{
    if (setup.isEmpty())
        return false;
    if (!BackupDue(today, setup.text(QStringLiteral("BackupDate")), setup.number(QStringLiteral("BackupChk"))))
        return false;
    if (showBackup)
        showBackup();
    return true;
}

QString BrandSiteAddress()
{
    return IniFile(homeFile(QStringLiteral("Kelda.ini")))
        .readString(QStringLiteral("Maker"), QStringLiteral("Site"), QStringLiteral("https://www.kelda.kr"));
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
