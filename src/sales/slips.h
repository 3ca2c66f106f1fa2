#pragma once
// What a shop may do on purpose but more often does by a slip of the keys: points above the
// customer's balance, more paid than is owed, a sale whose cash or receivable comes out below
// zero. Each is allowed and stored as typed once the user says Yes to its question; these give
// the question, or an empty text when there is nothing to ask.
#include <QString>

namespace kelda {

// Points used above the point balance: the receivable payment's own warning, asked in the sale
// entry and the gift dialog as well. As the payment has it, no points at all are "above" a
// balance below zero; the sale entry and the gift dialog ask only when points are used.
QString PointsAboveBalanceQuestion(double points, double balance);
// More paid (cash, card and points together) than the open receivable.
QString PaymentAboveReceivableQuestion(double paid, double receivable);
// The cash ("현금입금") or the receivable ("미수금액") of a sale or return below zero, with the
// amount.
QString BelowZeroQuestion(const QString& label, double amount);

} // namespace kelda
