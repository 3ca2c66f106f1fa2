#include "analysis/recipients.h"

#include "store/sql_query.h"

#include <QSqlRecord>

namespace kelda::analysis {

namespace {
QList<Recipient>& handed()
{
    static QList<Recipient> list;
    return list;
}
} // namespace

QList<Recipient> ReadRecipients(SqlQuery& list)
{
    QList<Recipient> rows;
    if (!list.isOpen())
        return rows;
    const int count = list.recordCount();
    const QSqlRecord record = list.model()->record();
    const auto column = [&](const char* name) { return record.indexOf(QString::fromLatin1(name)); };
    const int gono = column("Gono"), gName = column("gName"), tel1 = column("Tel1"), hp = column("HandPhone"),
              email = column("Email"), post1 = column("Post1"), juso11 = column("Juso11"), juso12 = column("Juso12"),
              post2 = column("Post2"), juso21 = column("Juso21"), juso22 = column("Juso22"),
              yb = column("ybirthday"), ym = column("ymarryday"), dmto = column("Dmto");
    rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        const auto text = [&](int c) { return c < 0 ? QString() : list.value(r, c).toString(); };
        rows.append({text(gono), text(gName), text(tel1), text(hp), text(email), text(post1), text(juso11),
                     text(juso12), text(post2), text(juso21), text(juso22), text(yb), text(ym), text(dmto)});
    }
    return rows;
}

const QList<Recipient>& HandedRecipients()
{
    return handed();
}

void HandRecipients(QList<Recipient> recipients)
{
    handed() = std::move(recipients);
}

void ClearHandedRecipients()
{
    handed().clear();
}

} // namespace kelda::analysis
