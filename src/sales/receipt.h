#pragma once
// The receipt of a sale or return as a list of draw operations in 0.1 mm, y growing upwards
// from the top of the paper (positions down the page are negative), as a receipt printer is
// driven. The screen paints them; tests check them.
#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>

namespace kelda {

class TDm;

struct ReceiptOp {
    enum class Kind { Text, Logo };
    Kind kind = Kind::Text;
    int x = 0;
    int y = 0;
    QString text;
    int height = 30; // the font's height in 0.1 mm
    QRect logo;      // Logo: the box (x, y, width, height) with y the top edge
};

struct ReceiptData {
    QString gono, gName;
    double bonusBalance = 0;
    struct Line {
        QString name;
        double su = 0;
        double sumPay = 0;
    };
    QList<Line> lines;
    double sumPay = 0, dcPay = 0, cashPay = 0, creditPay = 0, usePoint = 0, miPay = 0;
    QString sangho, saNo, name, tel, juso1, juso2;
};

// Reads what a receipt shows now: the current customer, the cart, the Pay.DB row of the given
// code and the shop's identity.
ReceiptData ReadReceiptData(TDm& dm, const QString& salesCode);

// sign +1 for a sale, -1 for a return.
QList<ReceiptOp> ReceiptLayout(const ReceiptData& data, int sign, const QDateTime& now, bool withLogo);

// x of a right-aligned value by the length of its text.
int RightAlignedX(int length);
// x of a quantity by the length of its text.
int QuantityX(int length);
// Money and quantities as the receipt shows them: thousands separators, no decimals.
QString ReceiptNumber(double value);

// The font of the receipt: fixed pitch.
inline const QString kReceiptFont = QStringLiteral("굴림체");

} // namespace kelda
