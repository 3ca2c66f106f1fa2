#pragma once
// The rules of the program frame that need no window: version text, network presence, the
// update question, the backup reminder, the copy of the program kept before an upgrade and
// the seller of the program.
#include "platform/network.h"
#include "platform/program_home.h"
#include "store/settings.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kelda {

class IniFile;
class TableCursor;

// The build's version, four numbers joined by "." (for example "1.3.18.0"); "알수없음" when it
// cannot be read.
QString ProgramVersionText();

// [UPDATE] AUTO of the INI file: -1 asks (ask() gives the answer, which is stored as 1 or 0),
// otherwise true exactly when it is 1.
bool AutoUpdateWanted(IniFile& ini, const std::function<bool()>& ask);
void WriteAutoUpdate(IniFile& ini, bool on);

// The whole days between today and the date of the last backup, without sign; an empty or
// unreadable date counts as today.
int DaysSinceBackup(const QDate& today, const QString& backupDate);
// True when the automatic backup is due at close.
bool BackupDue(const QDate& today, const QString& backupDate, double backupChk);
// At close of a logged-in run: when the backup is due, calls showBackup (the automatic backup
// dialog). Gives whether it was due. BackupDate is not touched here: the automatic backup sets it
// once its archive is complete and in place, so a backup that fails is offered again next time.
bool BackupReminder(TableCursor& setup, const QDate& today, const std::function<void()>& showBackup);

// SaveProgramCopy lives with the program home, UpdateServerAddress with the settings.
QString BrandSiteAddress();

// The seller of the program, from "SaleInfo.ini" (section SalesInfo) with the maker's defaults.
struct SalesInfo {
    QString Home;
    QString Email;
    QString Name;
    QString Tel;
};
extern SalesInfo Seller;
// Reads "SaleInfo.ini" from the program home into Seller (and returns it).
SalesInfo ReadSalesInfo();

} // namespace kelda
