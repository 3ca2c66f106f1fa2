/*
 * Builds one customer mail as a finished byte string with CRLF line ends. A single charset is
 * chosen from the content and then used for the header words, the body and the attachment names,
 * because each of them declares that charset to the reader. The head is written first, followed by
 * the body alone or by a multipart message whose first part is the body and whose further parts
 * are the attached files.
 */
#include "messaging/mail_message.h"

#include "text/clock.h"
#include "text/cp949.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace kelda::messaging {
namespace {

// Encodes and decodes again: a character CP949 lacks does not come back as itself, so the texts
// differ.
bool fitsCp949(const QString& text)
{
    return cp949::decode(cp949::encode(text)) == text;
}

QByteArray encodeText(const QString& text, const QByteArray& charset)
{
    return charset == "utf-8" ? text.toUtf8() : cp949::encode(text);
}

// A header word: plain ASCII stays as it is, anything else is a base64 encoded-word.
QByteArray headerWord(const QString& text, const QByteArray& charset)
{
    bool ascii = true;
    // Control characters count as not ASCII too, so a line break in a subject goes into the base64
    // and cannot end the header line.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) ascii = false;
    if (ascii) return text.toLatin1();
    return "=?" + charset + "?B?" + encodeText(text, charset).toBase64() + "?=";
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    // Room for the line ends as well: 100 bytes give 136 base64 characters, so 136 + 2 + 2 = 140,
    // which is exactly the lines of 76 and 60 with their two CRLFs.
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76) + "\r\n";
    return out;
}

QByteArray boundaryFor(const QString& recipient)
{
    // The time in milliseconds gives mails built for the same recipient at different moments
    // different boundaries.
    const QByteArray seed = recipient.toUtf8() + Now().toString(Qt::ISODateWithMs).toUtf8();
    return "----=_KeldaPart_" + QCryptographicHash::hash(seed, QCryptographicHash::Md5).toHex();
}

} // namespace

QByteArray MailCharset(const MailContent& content)
{
    const bool fits = fitsCp949(content.subject) && fitsCp949(content.senderName) &&
                      fitsCp949(content.body);
    return fits ? "euc-kr" : "utf-8";
}

QByteArray BuildMail(const MailContent& content, const QString& recipient, QString* error)
{
    const QByteArray charset = MailCharset(content);
    QByteArray head;
    head += "From: " + headerWord(content.senderName, charset) + " <" +
            content.senderAddress.trimmed().toUtf8() + ">\r\n";
    head += "To: <" + recipient.trimmed().toUtf8() + ">\r\n";
    head += "Subject: " + headerWord(content.subject, charset) + "\r\n";
    head += "Date: " + Now().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    head += "MIME-Version: 1.0\r\n";
    head += "X-Mailer: " + QByteArray(kMailer) + "\r\n";
    head += "X-Priority: 3\r\n";

    // Starts with its own headers, so it can either complete the mail's head or follow a boundary
    // line.
    const QByteArray bodyPart = "Content-Type: text/" + QByteArray(content.html ? "html" : "plain") +
                                "; charset=\"" + charset + "\"\r\n" +
                                "Content-Transfer-Encoding: base64\r\n\r\n" +
                                base64Lines(encodeText(content.body, charset));
    if (content.attachments.isEmpty()) return head + bodyPart;

    const QByteArray boundary = boundaryFor(recipient);
    QByteArray mail = head + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n" +
                      "This is a multi-part message in MIME format.\r\n\r\n";
    mail += "--" + boundary + "\r\n" + bodyPart;
    for (const QString& path : content.attachments) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error) *error = path + ": " + file.errorString();
            // Drops the parts built so far, so the caller never gets a mail that lacks one of its
            // files.
            return {};
        }
        const QByteArray name = headerWord(QFileInfo(path).fileName(), charset);
        mail += "--" + boundary + "\r\n";
        mail += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
        mail += "Content-Transfer-Encoding: base64\r\n";
        mail += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
        mail += base64Lines(file.readAll());
    }
    // The two dashes after the boundary mark the end of the last part.
    mail += "--" + boundary + "--\r\n";
    return mail;
}

} // namespace kelda::messaging
