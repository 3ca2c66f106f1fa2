#include "stock/stock_codes.h"

#include "store/connection.h"
#include "store/table_cursor.h"
#include "text/format_float.h"

#include <QSqlQuery>

#include <cctype>
#include <cmath>
#include <limits>

namespace kelda::stock {

int ToInteger(const QString& text)
{
    QString s = text;
    while (!s.isEmpty() && s.front() == u' ')
        s.remove(0, 1);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(u'$') || s.startsWith(u'x', Qt::CaseInsensitive)) {
        s.remove(0, 1);
        base = 16;
    } else if (s.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        s.remove(0, 2);
        base = 16;
    }
    bool ok = !s.isEmpty();
    for (const QChar c : s)
        ok = ok && c.unicode() < 128 && (base == 16 ? isxdigit(c.unicode()) : isdigit(c.unicode()));
    const qlonglong v = ok ? s.toLongLong(&ok, base) : 0;
    const qlonglong signedValue = negative ? -v : v;
    if (!ok || signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        throw StoreError(NotIntegerMessage(text));
    return int(signedValue);
}

double ToNumber(const QString& text)
{
    const std::optional<double> v = ParseNumberText(text);
    if (!v)
        throw StoreError(NotNumberMessage(text));
    return *v;
}

QString NextSupplierCode(const QSqlDatabase& db)
{
    const QVariant last = store::scalar(db, QStringLiteral("SELECT Code FROM Company ORDER BY Code DESC, Num DESC"));
    const int next = last.isValid() ? ToInteger(last.toString()) + 1 : 1;
    return QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0'));
}

QString NextProductCode(const QSqlDatabase& db, const QString& supplierCode)
{
    const QString code =
        store::scalar(db, QStringLiteral("SELECT MAX(SUBSTR(SangCode, 5, 5)) AS Code FROM Sangpum")).toString();
    const int serial = code.isEmpty() ? 1 : ToInteger(code.right(5)) + 1;
    // A sixth digit would make a ten-character code and a fourteen-digit "EAN-13".
    if (serial > 99999)
        throw StoreError(QStringLiteral("상품 코드의 일련번호(99999)를 모두 사용했습니다."));
    return supplierCode + QStringLiteral("%1").arg(serial, 5, 10, QLatin1Char('0'));
}

QString NextGiftCode(const QSqlDatabase& db)
{
    const QString code = store::scalar(db, QStringLiteral("SELECT MAX(SaunCode) AS Code FROM Saunpum")).toString();
    const int next = code.isEmpty() ? 1 : ToInteger(code) + 1;
    return QStringLiteral("%1").arg(next, 6, 10, QLatin1Char('0'));
}

QString AppendCheckDigit(const QString& digits)
{
    int sum = 0;
    int weight = 3;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const QChar c = digits[i];
        if (c < u'0' || c > u'9')
            throw StoreError(NotIntegerMessage(QString(c)));
        sum += (c.unicode() - u'0') * weight;
        weight = weight == 3 ? 1 : 3;
    }
    const int check = sum % 10 == 0 ? 0 : 10 - sum % 10;
    return digits + QChar(u'0' + check);
}

QString MakeBarcode(const QString& productCode)
{
    return AppendCheckDigit(QStringLiteral("880") + productCode);
}

bool IsValidEan13(const QString& code)
{
    if (code.size() != 13)
        return false;
    for (const QChar c : code)
        if (c < u'0' || c > u'9')
            return false;
    return AppendCheckDigit(code.left(12)) == code;
}

void AppendNewProduct(TableCursor& products, const QString& barcode)
{
    products.append();
    for (const char* f : {"InPay", "Danga", "DcRate", "Jaego", "SafeJaego"})
        products.setValue(QString::fromLatin1(f), 0);
    products.setValue(QStringLiteral("Prnstatus"), false);
    if (!barcode.isEmpty())
        products.setValue(QStringLiteral("BarCode"), barcode);
}

std::optional<ProductInfo> FindProductByBarcode(const QSqlDatabase& db, const QString& barcode)
{
    if (barcode.isEmpty())
        return std::nullopt;
    const QString columns = QStringLiteral(
        "SELECT Num, ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Prnstatus FROM Sangpum WHERE ");
    // The exact match uses the barcode index; only a miss pays for the scan that ignores case.
    QSqlQuery q = store::exec(db, columns + QStringLiteral("BarCode = ? ORDER BY SangCode, Num LIMIT 1"), {barcode});
    if (!q.next()) {
        q = store::exec(db, columns + QStringLiteral("lower(BarCode) = lower(?) ORDER BY SangCode, Num LIMIT 1"), {barcode});
        if (!q.next())
            return std::nullopt;
    }
    ProductInfo p;
    p.num = q.value(0);
    p.comCode = q.value(1).toString();
    p.sangCode = q.value(2).toString();
    p.barCode = q.value(3).toString();
    p.sangName = q.value(4).toString();
    p.inPay = q.value(5).toDouble();
    p.danga = q.value(6).toDouble();
    p.dcRate = q.value(7).toDouble();
    p.prnStatus = q.value(8).toBool();
    return p;
}

QString ContainsPattern(const QString& text)
{
    return store::containsPattern(text);
}

store::Condition ProductNameCondition(store::Engine engine, const QString& typed)
{
    return store::nameCondition(engine, typed, QStringLiteral("SangName"), QStringLiteral("SangNameCho"));
}

} // namespace kelda::stock
