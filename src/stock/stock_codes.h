#pragma once
// Code numbers of suppliers, products and gifts, and the barcodes the program makes for
// products that have none: "880" (Korea), the nine-character product code and a check digit.
#include "store/name_search.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace kelda {
class TableCursor;
}

namespace kelda::stock {

// Whole numbers as typed: blanks in front, a sign, decimal digits (or a "$"/"0x" hexadecimal
// number). Throws StoreError "'…'은(는) 올바른 정수가 아닙니다." otherwise.
int ToInteger(const QString& text);
// A number as typed, "," removed; an empty text is 0. Throws StoreError otherwise.
double ToNumber(const QString& text);

// "0001" upwards: one above the code of the last supplier in code order.
QString NextSupplierCode(const QSqlDatabase& db);
// The supplier code followed by a five-digit serial one above the highest serial of all
// products, whatever their supplier. Throws StoreError when a serial is not a number or the
// serials are used up.
QString NextProductCode(const QSqlDatabase& db, const QString& supplierCode);
// "000001" upwards: one above the highest gift code.
QString NextGiftCode(const QSqlDatabase& db);

// The digits followed by their check digit: weights 3 and 1 alternating from the rightmost
// digit, check = (10 - sum mod 10) mod 10. Throws StoreError on a character that is not a digit.
QString AppendCheckDigit(const QString& digits);
// "880", the product code and the check digit.
QString MakeBarcode(const QString& productCode);
// Thirteen digits whose last is the check digit of the first twelve.
bool IsValidEan13(const QString& code);

// Appends a product row with the defaults of a new product (prices, rate and stock 0, no
// labels) and the given barcode; the cursor is left in insert state for the product dialog.
void AppendNewProduct(TableCursor& products, const QString& barcode = QString());

// A product as the entry dialogs take it over.
struct ProductInfo {
    QVariant num;
    QString comCode;
    QString sangCode;
    QString barCode;
    QString sangName;
    double inPay = 0;
    double danga = 0;
    double dcRate = 0;
    bool prnStatus = false;
};
// The product with the barcode, letter case ignored (the first in code order when several
// carry it); nothing when none does.
std::optional<ProductInfo> FindProductByBarcode(const QSqlDatabase& db, const QString& barcode);

// Products whose name contains the text, for the "상품 찾기" search: the LIKE pattern with the
// text's own "%", "_" and "\" taken literally (used with ESCAPE '\').
QString ContainsPattern(const QString& text);

// Products whose name matches the typed text: by what it contains, or by initial consonants
// ("ㄴㅊ" finds 녹차); the condition on SangName with its bound values :P0, :P1.
store::Condition ProductNameCondition(store::Engine engine, const QString& typed);

} // namespace kelda::stock
