#pragma once
// One outgoing customer mail as it goes over SMTP: headers, body and attached files.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelda::messaging {

// What every recipient of one run receives.
struct MailContent {
    QString senderName;
    QString senderAddress;
    QString subject;
    QString body;
    bool html = true;
    QStringList attachments; // file paths
};

// The mailer header the shop's mails have always carried.
inline constexpr char kMailer[] = "Microsoft Outlook Express 6.00.2600.0000";

// "euc-kr", or "utf-8" when the subject, sender name or body holds a character CP949 lacks
// (sending it as euc-kr would turn it into '?').
QByteArray MailCharset(const MailContent& content);

// The whole message for one recipient, CRLF line ends. An attachment that cannot be read
// gives an empty result and its reason in *error.
QByteArray BuildMail(const MailContent& content, const QString& recipient, QString* error);

} // namespace kelda::messaging
