#pragma once
// Postal codes: the search of the customer dialog's postal-code boxes, the address a chosen
// postal row gives, and the nearest-match positioning of the postal-code screen.
#include <QSqlRecord>
#include <QString>

namespace kelda {

class TableCursor;

// The pick list's columns, in order: zipcode, sido, gugun, dong, ri, iland, Bunji, abulk, Doro.
// Rows whose dong or road-name address contains the parameter :P0 (a ContainsPattern), in no
// particular order.
QString PostalSearchSql();

// Enter in a postal-code box searches only a place name: not an empty box, nor a text whose
// first character is a digit (a code typed by hand).
bool IsPlaceNameText(const QString& text);

struct PostalAddress {
    QString postCode;  // Post1 / Post2
    QString firstLine; // Juso11 / Juso21
    QString secondLine; // Juso12 / Juso22
};
// Sido, Gugun, Dong, Ri and iland joined with one blank each (empty parts keep their blank),
// or Sido, Gugun and the road-name address when the row has one; the bulk-delivery name as
// second line. Each text is cut to what the customer's fields hold.
PostalAddress AddressFromPostalRow(const QSqlRecord& row);

// Orders the postal-code cursor by dong and moves to the first row whose dong is the text or,
// in that order, comes after it; to the last row when the text sorts after every name.
// Nothing is filtered. False on an empty table.
bool LocateNearestDong(TableCursor& zipcodes, const QString& text);

} // namespace kelda
