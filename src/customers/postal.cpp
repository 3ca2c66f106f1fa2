#include "customers/postal.h"

#include "store/connection.h"
#include "store/schema.h"
#include "store/table_cursor.h"
#include "text/cp949.h"

#include <QVariant>

namespace kelda {
namespace {

int widthOf(const char* field)
{
    const FieldDef* f = findTable(QStringLiteral("Gomast"))->field(QLatin1String(field));
    return f ? f->width : 0;
}

} // namespace

QString PostalSearchSql()
{
    // A road name finds its rows as a dong does: people look addresses up by either.
    return QStringLiteral("SELECT \"Zipcode\", \"Sido\", \"Gugun\", \"Dong\", \"Ri\", \"iland\", \"Bunji\", \"abulk\", "
                          "\"Doro\" FROM \"Zipcode\" WHERE \"Dong\" LIKE :P0 ESCAPE '\\' OR \"Doro\" LIKE :P0 ESCAPE '\\'");
}

bool IsPlaceNameText(const QString& text)
{
    return !text.isEmpty() && !(text[0] >= u'0' && text[0] <= u'9');
}

PostalAddress AddressFromPostalRow(const QSqlRecord& row)
{
    const auto part = [&](const char* field) { return row.value(QLatin1String(field)).toString(); };
    PostalAddress a;
    // A row with a road-name address gives that address, the form letters carry today; an
    // older row gives its lot-number area.
    const QString road = part("Doro");
    const QString line = road.isEmpty()
        ? part("Sido") + u' ' + part("Gugun") + u' ' + part("Dong") + u' ' + part("Ri") + u' ' + part("iland")
        : part("Sido") + u' ' + part("Gugun") + u' ' + road;
    // Five parts may be longer than the address line; the line takes what fits.
    a.firstLine = cp949::cut(line, widthOf("Juso11"));
    a.secondLine = cp949::cut(part("abulk"), widthOf("Juso12"));
    a.postCode = cp949::cut(part("Zipcode"), widthOf("Post1"));
    return a;
}

bool LocateNearestDong(TableCursor& zipcodes, const QString& text)
{
    zipcodes.setIndexName(QStringLiteral("Idong"));
    const QVariant key = store::scalar(
        zipcodes.database(),
        QStringLiteral("SELECT \"Num\" FROM \"Zipcode\" WHERE \"Dong\" >= ? ORDER BY \"Dong\", \"Num\" LIMIT 1"),
        {text.isNull() ? QString("") : text});
    if (key.isValid() && zipcodes.gotoKey(key))
        return true;
    return zipcodes.last();
}

} // namespace kelda
