/*
 * Turns customers into grid rows, and the checked rows into messages ready to send. Customers
 * whose mobile number does not split are left out when the rows are made, so the later step can
 * join the three phone parts without checking them. Building the messages either yields records
 * for the request or a refusal with no records at all.
 */
#include "messaging/surem_messages.h"

#include "text/cp949.h"
#include "text/text_utils.h"

#include <QSet>

namespace kelda::messaging {

QString SuremDayText(const QString& date)
{
    if (!IsDateText(date)) return {};
    const std::optional<QDate> day = ParseDateText(date);
    if (!day) return {};
    // Both numbers are padded to two digits, so 9 May gives "05월09일".
    return QStringLiteral("%1월%2일").arg(day->month(), 2, 10, QChar('0')).arg(day->day(), 2, 10, QChar('0'));
}

QList<SuremRow> SuremRowsFromRecipients(const QList<analysis::Recipient>& recipients)
{
    QList<SuremRow> rows;
    for (const analysis::Recipient& r : recipients) {
        const PhoneNumberParts parts = SplitPhoneNumber(r.handPhone);
        if (!parts.ok) continue;
        SuremRow row;
        // Counts the rows kept, not the customers read: when the second of three is skipped, the
        // third gets number 2.
        row.num = int(rows.size()) + 1;
        row.name = r.gName.trimmed();
        if (row.name.isEmpty()) row.name = QStringLiteral("고객");
        row.phone1 = QString::fromLatin1(parts.area);
        row.phone2 = QString::fromLatin1(parts.exchange);
        row.phone3 = QString::fromLatin1(parts.line);
        row.birthday = SuremDayText(r.ybirthday);
        row.anniversary = SuremDayText(r.ymarryday);
        row.result = QStringLiteral("준비");
        rows << row;
    }
    return rows;
}

bool FitsCp949(const QString& text)
{
    return cp949::decode(cp949::encode(text)) == text;
}

SuremBuild BuildSuremMessages(const QString& message, const QList<SuremRow>& rows)
{
    SuremBuild build;
    QSet<QString> numbers;
    for (int i = 0; i < rows.size(); ++i) {
        const SuremRow& row = rows[i];
        if (!row.checked) continue;
        QString text = message;
        text.replace(QStringLiteral("{{성명}}"), row.name);
        text.replace(QStringLiteral("{{생일}}"), row.birthday);
        text.replace(QStringLiteral("{{기념}}"), row.anniversary);
        // Measured after filling in, since the names differ in length. "{{성명}}" itself takes 8
        // bytes, so in a 78-byte text a 10-byte name gives 80 and passes, while a 12-byte name
        // gives 82 and refuses the request.
        if (cp949::byteLength(text) > kSuremMessageBytes) {
            build.records.clear();
            build.refusal = QStringLiteral("[%1] 번 고객 메세지 길이 초과 ").arg(row.num);
            return build;
        }
        if (!FitsCp949(text)) {
            build.records.clear();
            build.refusal = QStringLiteral("[%1] 번 고객 메세지에 보낼 수 없는 문자가 있습니다.").arg(row.num);
            return build;
        }
        SuremOutgoing out;
        out.phone = row.phone1 + row.phone2 + row.phone3;
        // Comes after the checks, so a repeated number can still refuse the request with its own
        // text.
        if (numbers.contains(out.phone)) continue;
        numbers.insert(out.phone);
        // The index into rows, not the number shown in the grid, which is one higher.
        out.num = i;
        // The outgoing name field holds 10 bytes.
        out.custName = cp949::cut(row.name, 10);
        out.hp1 = row.phone1;
        out.hp2 = row.phone2;
        out.hp3 = row.phone3;
        out.message = text;
        build.records << out;
    }
    return build;
}

} // namespace kelda::messaging
