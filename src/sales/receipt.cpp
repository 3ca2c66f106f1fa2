#include "sales/receipt.h"

#include "store/connection.h"
#include "store/dm.h"
#include "text/format_float.h"

#include <QSqlQuery>

#include <cmath>

namespace kelda {

ReceiptData ReadReceiptData(TDm& dm, const QString& salesCode)
{
    ReceiptData d;
    TableCursor& c = *dm.DbGomast;
    d.gono = c.text(QStringLiteral("Gono"));
    d.gName = c.text(QStringLiteral("gName"));
    d.bonusBalance = c.number(QStringLiteral("BonusJanPay"));
    QSqlQuery cart = store::exec(dm.database, QStringLiteral("SELECT SangName, Su, SumPay FROM SalesTmp ORDER BY Num"));
    while (cart.next())
        d.lines.append({cart.value(0).toString(), cart.value(1).toDouble(), cart.value(2).toDouble()});
    QSqlQuery pay = store::exec(dm.database,
                                QStringLiteral("SELECT SumPay, DcPay, CashPay, CreditPay, UsePoint, MiPay FROM Pay "
                                               "WHERE SalesCode = ? ORDER BY Num DESC LIMIT 1"),
                                {salesCode});
    if (pay.next()) {
        d.sumPay = pay.value(0).toDouble();
        d.dcPay = pay.value(1).toDouble();
        d.cashPay = pay.value(2).toDouble();
        d.creditPay = pay.value(3).toDouble();
        d.usePoint = pay.value(4).toDouble();
        d.miPay = pay.value(5).toDouble();
    }
    QSqlQuery user = store::exec(dm.database,
                                 QStringLiteral("SELECT Sangho, SaNo, Name, Tel, Juso1, Juso2 FROM User ORDER BY No LIMIT 1"));
    if (user.next()) {
        d.sangho = user.value(0).toString();
        d.saNo = user.value(1).toString();
        d.name = user.value(2).toString();
        d.tel = user.value(3).toString();
        d.juso1 = user.value(4).toString();
        d.juso2 = user.value(5).toString();
    }
    return d;
}

int RightAlignedX(int length)
{
    int r = 570;
    switch (length) {
    case 1: r = 715; break;
    case 2: r = 700; break;
    case 3: r = 685; break;
    case 5: r = 655; break;
    case 6: r = 640; break;
    case 7: r = 625; break;
    case 9: r = 595; break;
    default: break;
    }
    return r - 10;
}

int QuantityX(int length)
{
    return length == 1 ? 500 : length == 2 ? 485 : 470;
}

QString ReceiptNumber(double value)
{
    return FormatFloat(QStringLiteral(",0"), value);
}

QList<ReceiptOp> ReceiptLayout(const ReceiptData& d, int sign, const QDateTime& now, bool withLogo)
{
    QList<ReceiptOp> ops;
    auto text = [&](int x, int y, const QString& t) { ops.append({ReceiptOp::Kind::Text, x, y, t, 30, {}}); };
    const QString separator = QStringLiteral(" -").repeated(75) + u' ';
    auto rule = [&](int y) { ops.append({ReceiptOp::Kind::Text, 10, y, separator, 10, {}}); };
    auto value = [&](int y, const QString& label, double v) {
        text(10, y, label);
        const QString n = ReceiptNumber(v);
        text(RightAlignedX(int(n.size())), y, n);
    };

    text(10, -10, QStringLiteral(" 회원번호: ") + d.gono);
    text(10, -50, QStringLiteral(" 회원성명: ") + d.gName);
    text(10, -90, QStringLiteral(" 적립금액: ") + ReceiptNumber(d.bonusBalance));
    text(10, -130, QStringLiteral(" 상품명") + QString(24, u' ') + QStringLiteral("수량") + QString(6, u' ')
                       + QStringLiteral("금액 "));
    rule(-160);

    int y = -170;
    for (const ReceiptData::Line& l : d.lines) {
        text(10, y, l.name.left(15));
        const QString su = QString::number(std::llround(l.su) * sign);
        text(QuantityX(int(su.size())), y, su);
        const QString amount = ReceiptNumber(l.sumPay * sign);
        text(RightAlignedX(int(amount.size())), y, amount);
        y -= 40;
    }
    const int m = y;
    rule(m + 10);
    value(m, sign > 0 ? QStringLiteral(" 판매합계: ") : QStringLiteral(" 반품합계: "), d.sumPay * sign);
    value(m - 40, QStringLiteral(" 할인합계: "), d.dcPay * sign);
    value(m - 80, QStringLiteral(" 현금합계: "), d.cashPay * sign);
    value(m - 120, QStringLiteral(" 카드합계: "), d.creditPay * sign);
    value(m - 160, QStringLiteral(" 적립사용: "), d.usePoint * sign);
    value(m - 200, QStringLiteral(" 미수금액: "), d.miPay * sign);
    rule(m - 240);
    text(10, m - 280, u' ' + d.sangho);
    text(10, m - 320, u' ' + d.saNo + u' ' + d.name + QStringLiteral(" TEL:") + d.tel);
    text(10, m - 360, u' ' + d.juso1 + u' ' + d.juso2);
    text(10, m - 400, QStringLiteral(" 거래일시: ") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    text(10, m - 440, QStringLiteral(" "));
    if (withLogo)
        ops.append({ReceiptOp::Kind::Logo, 15, m - 480, {}, 0, QRect(15, m - 480, 750, 100)});
    return ops;
}

} // namespace kelda
