#pragma once
// The one place that writes money events with a customer: sales, returns, receivable payments
// and gifts for points, and their reversal. Each operation is one database transaction: the
// code counter, the Pay.DB row, the customer's totals, the Sales.DB lines and the stock land on
// disk together or not at all.
#include <QString>
#include <QStringList>

#include <optional>

namespace kelda {

class TDm;

// What the card devices print after a commit.
struct LastTransactionRecord {
    double Amount = 0;
    double Points = 0;
    QString KindText;
    bool Pending = false;
};
extern LastTransactionRecord LastTransaction;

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

// The figures of a sale or return as the sale entry gives them, all positive. Money is never
// rounded on its way to the store: a line discount of 1,234.5 won is stored as such in the
// line and in the transaction's total, so that the transaction always equals the sum of its
// lines; only what the boxes and grids show is rounded to whole won.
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

// The code of the next transaction of a date: the date without hyphens and the day's counter,
// at least five digits. Call inside the operation's transaction.
QString NextSalesCode(const QString& date);

// "우유" for one line, "우유 외 2 종" for three.
QString TransactionDescription(const QString& firstName, int lines);

// Each works on the current customer of the data module and the cart in SalesTmp.DB, and
// gives the new transaction code; throws StoreError (nothing is written then).
QString CommitSale(TDm& dm, const QString& date, const SaleFigures& figures);
QString CommitReturn(TDm& dm, const QString& date, const SaleFigures& figures);
QString CommitReceivablePayment(TDm& dm, const QString& date, double cash, double card, double points,
                                const QString& remark, const QString& cardCompany);
QString CommitGift(TDm& dm, const QString& date, double giftPoints);

// Deletes the current Pay.DB row of the current customer with its lines, giving stock and the
// customer's totals back. Refused for the levels "사용제한" and "사용불가".
void ReverseTransaction(TDm& dm, const QString& userLevel);

// Deletes the current customer with all their transactions, transaction lines and
// consultations, in one database transaction. Stock is not given back: the goods left the
// shop. Refused for the levels "사용제한" and "사용불가".
void DeleteCustomer(TDm& dm, const QString& userLevel);

} // namespace kelda
