#pragma once
// The one place that writes money events with a customer: sales, returns, receivable payments
// and gifts for points, and their reversal. Each operation is one database transaction: the
// code counter, the Pay.DB row, the customer's totals, the Sales.DB lines and the stock land on
// disk together or not at all.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QStringList>

#include <optional>

namespace kelda {

class TDm;

struct PointRates {
    double cash = 0; // fraction of the amount paid in cash
    double card = 0; // fraction of the amount paid by card
};
// The rates of a customer level from the settings row, read now: "VIP" in any case, "골드",
// everything else the silver rates.
PointRates SelectPointRates(const QString& customerLevel);

// The card companies the sale entry offers: the issuers of today's Korean cards. Rows stored
// with a name no longer offered keep it and show it as stored.
const QStringList& CardCompanies();

// The figures of a sale or return as the sale entry gives them, all positive. Money is whole
// won where it is typed or worked out from a rate (a discount from a rate is rounded there);
// the commit stores the figures as given, so that the transaction always equals the sum of
// its lines. Points may hold fractions.
struct SaleFigures {
    double total = 0;       // T: cart amounts before discount
    double discount = 0;    // D
    double cost = 0;        // C: cart purchase prices times quantities
    double cash = 0;        // K
    double card = 0;        // R
    double points = 0;      // U: points used
    double receivable = 0;  // M: left open
    QString cardCompany;    // empty when none was chosen
};

// One cart line of a sale or return, as the cart holds it (SalesTmp).
struct SaleLine {
    QString sangCode, barCode, sangName;
    double inPay = 0, danga = 0, su = 0, dcPay = 0, sumPay = 0;
};

// A sale or a return as a value: whose it is, its date, its lines and its payment. The screens
// build it; nothing of it is read from the data module's current rows.
struct Sale {
    QString gono;          // the customer
    QString date;          // the transaction date, "YYYY-MM-DD"
    QList<SaleLine> lines; // in cart order
    SaleFigures figures;
};

struct ReceivablePayment {
    QString gono;
    QString date;
    double cash = 0;   // K
    double card = 0;   // R
    double points = 0; // U
    QString remark;
    QString cardCompany; // empty when none was chosen
};

// One chosen gift: its code, name and points.
struct GiftLine {
    QString saunCode, saunName;
    double points = 0;
};

struct Gift {
    QString gono;
    QString date;
    QList<GiftLine> lines;
    double points = 0; // G: the points the gifts take
};

// What a commit wrote, for the receipt, the card devices and the screens.
struct CommittedTransaction {
    QString code;  // SalesCode
    QString gono;
    QString date;  // "YYYY-MM-DD"
    QString kind;  // "판매", "반품", "입금" or "사은"
    double amount = 0; // sale and return: T (positive for a return too); payment: K + R; gift: 0
    double points = 0; // the stored BonusPoint minus the stored UsePoint
    // The kind as a card prints it: " 판매".
    QString kindText() const { return QStringLiteral(" ") + kind; }
};

// The payment split, the one rule the sale entry shows and the commit checks: what card and
// points leave of the total after discount is paid in cash, and what cash leaves of that stays
// open as the receivable.
double CashRest(double total, double discount, double card, double points);
double ReceivableRest(double total, double discount, double card, double points, double cash);

// The largest amount a box, a line or a transaction takes: beyond it a double no longer adds up
// whole won reliably in the totals, and it is a slip of the keys anyway.
bool AmountTooLarge(double amount);
QString AmountTooLargeMessage();
// A cart line whose amount or discount goes beyond the largest amount.
bool LineTooLarge(const SaleLine& line);

// The lines of the cart (SalesTmp) in cart order, for a sale, a return or (code, name and
// SumPay) the gifts chosen.
QList<SaleLine> ReadCart(const QSqlDatabase& db);

// The code of the next transaction of a date: the date without hyphens and the day's counter,
// at least five digits. Call inside the operation's transaction.
QString NextSalesCode(const QString& date);

// "우유" for one line, "우유 외 2 종" for three.
QString TransactionDescription(const QString& firstName, int lines);

// Each checks the value (a customer, a date, amounts within the largest amount, a sale's
// receivable as the payment split leaves it), writes it in one database transaction and gives
// what was written; throws StoreError (nothing is written then).
CommittedTransaction CommitSale(TDm& dm, const Sale& sale);
CommittedTransaction CommitReturn(TDm& dm, const Sale& sale);
CommittedTransaction CommitReceivablePayment(TDm& dm, const ReceivablePayment& payment);
CommittedTransaction CommitGift(TDm& dm, const Gift& gift);

// Deletes the Pay.DB row of this key (its Num) with its lines, giving stock and the customer's
// totals back. Refused where MayDelete refuses the level.
void ReverseTransaction(TDm& dm, const QVariant& payNum, const QString& userLevel);

// Deletes the customer of this number with all their transactions, transaction lines and
// consultations, in one database transaction. Stock is not given back: the goods left the
// shop. Refused where MayDelete refuses the level. The row after the deleted one's place in the
// customer list becomes current.
void DeleteCustomer(TDm& dm, const QString& gono, const QString& userLevel);

} // namespace kelda
