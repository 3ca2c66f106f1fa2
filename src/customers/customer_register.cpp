#include "customers/customer_register.h"

#include "calendar/this_year_date.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/settings.h"
#include "store/table_cursor.h"
#include "text/text_utils.h"

#include <cmath>
#include <limits>

namespace kelda {

// A whole number as the register's numbers are written: blanks in front, a sign, digits.
std::optional<qlonglong> ParseWholeNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    const qsizetype signAt = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < u'0' || text[k] > u'9')
            return std::nullopt;
    bool ok = false;
    const qlonglong v = text.mid(signAt).toLongLong(&ok);
    return ok ? std::optional<qlonglong>(v) : std::nullopt;
}

QString FormatCustomerNumber(qlonglong n, int length, int maxMask)
{
    if (length < 1 || length > maxMask)
        return QString::number(n);
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(length, u'0');
    return n < 0 ? u'-' + digits : digits;
}

QString NextCustomerNumber(const QSqlDatabase& db, int readEnd)
{
    const QVariant last =
        store::scalar(db, QStringLiteral("SELECT \"Gono\" FROM \"Gomast\" ORDER BY \"Gono\" DESC, \"Num\" DESC LIMIT 1"));
    qlonglong n = 1;
    if (last.isValid()) {
        const std::optional<qlonglong> v = ParseWholeNumber(last.toString());
        if (!v || *v == std::numeric_limits<qlonglong>::max())
            throw StoreError(QStringLiteral("마지막 고객번호 '%1'이(가) 숫자가 아니어서 새 고객번호를 만들 수 없습니다.")
                                 .arg(last.toString()));
        n = *v + 1;
    }
    return FormatCustomerNumber(n, readEnd, 15);
}

QString NextCustomerNumber()
{
    if (!Dm)
        throw StoreError(QStringLiteral("자료가 열려 있지 않습니다."));
    // The width is a float field; a fraction counts by its whole part.
    const double width = settings::setupNumber(QStringLiteral("ReadEnd"));
    return NextCustomerNumber(Dm->database, std::isfinite(width) && std::abs(width) < 1000 ? int(width) : 0);
}

bool CustomerNameExists(const QSqlDatabase& db, const QString& name)
{
    return store::scalar(db, QStringLiteral("SELECT 1 FROM \"Gomast\" WHERE lower(\"gName\") = lower(?) LIMIT 1"),
                         {name})
        .isValid();
}

void AppendNewCustomer(TableCursor& customers, const QString& gono, const QString& name, const QDate& today)
{
    const QString date = DateText(today);
    customers.append();
    customers.setValue(QStringLiteral("Gono"), gono);
    customers.setValue(QStringLiteral("gName"), name);
    customers.setValue(QStringLiteral("gLevel"), QStringLiteral("실버"));
    customers.setValue(QStringLiteral("Incount"), 1);
    customers.setValue(QStringLiteral("IssueCnt"), 0);
    customers.setValue(QStringLiteral("Outpay"), 0);
    customers.setValue(QStringLiteral("BonusJanPay"), 0);
    customers.setValue(QStringLiteral("MiPay"), 0);
    customers.setValue(QStringLiteral("FirstDate"), date);
    customers.setValue(QStringLiteral("LastDate"), date);
    customers.setValue(QStringLiteral("Dmto"), QStringLiteral("자택"));
    customers.setValue(QStringLiteral("Dmyn"), QStringLiteral("허용"));
    customers.setValue(QStringLiteral("Nai"), 0);
}

bool DeriveBirthday(TableCursor& customers, const QString& birthDay, const QString& flag, int year,
                    LunarConverter& converter)
{
    if (!IsDateOfCalendar(birthDay, flag))
        return false;
    const std::optional<QString> date = ThisYearDate(birthDay, flag, year, converter);
    if (!date)
        return false;
    customers.setValue(QStringLiteral("YbirthDay"), *date);
    if (const std::optional<int> age = CountingAge(birthDay, year))
        customers.setValue(QStringLiteral("Nai"), *age);
    return true;
}

bool DeriveAnniversary(TableCursor& customers, const QString& marryDay, const QString& flag, int year,
                       LunarConverter& converter)
{
    if (!IsDateOfCalendar(marryDay, flag))
        return false;
    const std::optional<QString> date = ThisYearDate(marryDay, flag, year, converter);
    if (!date)
        return false;
    customers.setValue(QStringLiteral("YMarryDay"), *date);
    return true;
}

std::optional<DateRefusal> RefuseCustomerDates(const TableCursor& customers, const QString& birthDay,
                                               const QString& marryDay)
{
    const struct {
        const char* field;
        QString box;
        QString date;
        QString flag;
    } dates[] = {
        {"BirthDay", QStringLiteral("생일"), birthDay, customers.text(QStringLiteral("BEm"))},
        {"MarryDay", QStringLiteral("기념일"), marryDay, customers.text(QStringLiteral("MEm"))},
        {"FirstDate", QStringLiteral("최초등록"), customers.text(QStringLiteral("FirstDate")), {}},
        {"LastDate", QStringLiteral("최종방문"), customers.text(QStringLiteral("LastDate")), {}},
    };
    for (const auto& d : dates)
        if (std::optional<QString> message = RefuseDateBox(d.box, d.date, d.flag))
            return DateRefusal{QString::fromLatin1(d.field), *message};
    return std::nullopt;
}

void FinishCustomerEntry(TableCursor& customers, bool accepted, const QString& birthDay, const QString& marryDay)
{
    if (!accepted) {
        customers.cancel();
        return;
    }
    if (const std::optional<DateRefusal> refusal = RefuseCustomerDates(customers, birthDay, marryDay)) {
        customers.cancel();
        throw StoreError(refusal->message);
    }
    try {
        WriteDateText(customers, QStringLiteral("BirthDay"), birthDay);
        WriteDateText(customers, QStringLiteral("MarryDay"), marryDay);
        customers.post();
    } catch (...) {
        customers.cancel();
        throw;
    }
}

} // namespace kelda
