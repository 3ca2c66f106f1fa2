#include "customers/consultations.h"

#include "store/dm.h"
#include "store/settings.h"
#include "store/table_cursor.h"
#include "text/text_utils.h"

#include <cmath>

namespace kelda {
namespace {

bool isNear(const QString& yearlyDate, const QDate& today, int eventChk)
{
    if (yearlyDate.trimmed().isEmpty() || !IsDateText(yearlyDate))
        return false;
    const std::optional<QDate> date = ParseDateText(yearlyDate);
    if (!date || !date->isValid())
        return false;
    return std::abs(today.daysTo(*date)) <= qint64(eventChk);
}

} // namespace

bool AppendConsultation(TDm& dm, const QDate& today)
{
    TableCursor& customers = *dm.DbGomast;
    if (customers.isEmpty() || customers.state() == TableCursor::State::Insert)
        return false;
    TableCursor& consultations = *dm.DbYeyak;
    consultations.append();
    consultations.setValue(QStringLiteral("Gono"), customers.text(QStringLiteral("Gono")));
    consultations.setValue(QStringLiteral("GDate"), DateText(today));
    consultations.setValue(QStringLiteral("YDate"), DateText(today));
    return true;
}

void SaveConsultation(TableCursor& consultations, const QString& gDate, const QString& yDate, const QString& bigo)
{
    consultations.setValue(QStringLiteral("GDate"), gDate);
    consultations.setValue(QStringLiteral("YDate"), yDate);
    consultations.setValue(QStringLiteral("Bigo"), bigo);
    consultations.post();
}

std::optional<Greeting> BirthdayGreeting(const QString& name, const QString& yBirthDay, const QString& yMarryDay,
                                         const QDate& today, int eventChk)
{
    const bool birthday = isNear(yBirthDay, today, eventChk);
    const bool anniversary = isNear(yMarryDay, today, eventChk);
    if (!birthday && !anniversary)
        return std::nullopt;
    Greeting g;
    g.nameLine = name + QStringLiteral("님의");
    if (birthday && anniversary)
        g.message = QStringLiteral("생일[") + yBirthDay + QStringLiteral("] 과") + u'\r' + QStringLiteral("기념일[")
                    + yMarryDay + QStringLiteral("] 를 축하드립니다.");
    else if (birthday)
        g.message = QStringLiteral("생일[") + yBirthDay + QStringLiteral("] 을 축하드립니다.");
    else
        g.message = QStringLiteral("기념일[") + yMarryDay + QStringLiteral("] 을 축하드립니다.");
    return g;
}

std::optional<Greeting> CurrentCustomerGreeting(TDm& dm, const QDate& today)
{
    const TableCursor& customers = *dm.DbGomast;
    if (customers.isEmpty())
        return std::nullopt;
    const double days = settings::setupNumber(QStringLiteral("EventChk"));
    const int eventChk = std::isfinite(days) ? int(qBound(-1.0, days, 366.0)) : 0;
    return BirthdayGreeting(customers.text(QStringLiteral("gName")), customers.text(QStringLiteral("YbirthDay")),
                            customers.text(QStringLiteral("YMarryDay")), today, eventChk);
}

} // namespace kelda
