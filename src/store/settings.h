#pragma once
// Every setting outside the settings row, with its default: "Kelda.ini" beside the program
// (this installation and remembered screen choices), and the settings row itself read at the
// moment of use, so a change acts from the next use on.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kelda {
class IniFile;
}

namespace kelda::settings {

IniFile keldaIni();

// [Maker] UpdateServer: the base address of the maker's download server (updates, the
// utility, help and the postal-code table), without a trailing "/".
QString UpdateServerAddress();
// [Maker] UpdateKey: the maker's Ed25519 public key (64 hex digits or base64) that downloaded
// programs must be signed with; empty when the installation has none.
QString UpdatePublicKey();
// [Installed] <file>: the version, from the maker's signed list, of a file installed from it
// (the utility, a service library); 0 when none was.
int installedVersion(const QString& file);
void setInstalledVersion(const QString& file, int version);

// [Printer] indx: position of the chosen printer in the system's printer list.
int printerIndex();
void setPrinterIndex(int index);
// [MiniPrn] 0: the sale entry's "영수증 출력".
bool miniPrn();
void setMiniPrn(bool on);
// [Sales] 0: the sale entry's choice "1", "2", "3".
int salesChoice();
void setSalesChoice(int choice);
// [GoFind] 0: the customer search's condition.
int goFind();
void setGoFind(int kind);
// [SMTP] 0..3: mail server, user ID, sender's name, sender's address.
QStringList smtp();
void setSmtp(const QStringList& values);
// [SMTP] AllowPlainLogin: 1 lets the mail login go to a server that offers no TLS (a server on
// the shop's own machine or network); off unless set.
bool smtpAllowPlainLogin();
// [id] 0, [stel] 0, [ttel] 0: the first SMS service's user ID and call-back numbers.
QString smsUserId();
void setSmsUserId(const QString& id);
QString smsTextCallback();
void setSmsTextCallback(const QString& tel);
QString smsVoiceCallback();
void setSmsVoiceCallback(const QString& tel);

// [SUREM]: the second SMS service's single-message window: sender and window position.
struct SuremSender {
    QString userId;
    QString sangho;
    QString phone1, phone2, phone3;
};
SuremSender suremSender();
void setSuremSender(const SuremSender& sender);
QPoint suremWindowPosition(); // default 100, 150
void setSuremWindowPosition(const QPoint& position);
// [SUREMID] USERID: the second SMS service's user ID on its bulk screen.
QString suremUserId();
void setSuremUserId(const QString& id);

// The settings row ("Setup.DB"), read now. Unknown fields are refused.
QVariant setupValue(const QString& field);
// Several fields of the settings row in one read, in the order asked.
QVariantList setupValues(const QStringList& fields);
QString setupText(const QString& field);
double setupNumber(const QString& field);

} // namespace kelda::settings
