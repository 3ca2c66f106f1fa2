#include "sales/slips.h"

#include "text/format_float.h"

namespace kelda {
namespace {

QString won(double amount)
{
    return FormatFloat(QStringLiteral(",0;-,0"), amount) + QStringLiteral("원");
}

const QString kGoOn = QStringLiteral("\r\r계속 진행하시겠습니까?");

} // namespace

QString PointsAboveBalanceQuestion(double points, double balance)
{
    return points > balance ? QStringLiteral("현재 적립금액이 부족합니다.") + kGoOn : QString();
}

QString PaymentAboveReceivableQuestion(double paid, double receivable)
{
    if (paid <= receivable)
        return {};
    return QStringLiteral("입금액 %1이 미수금액 %2보다 많습니다.").arg(won(paid), won(receivable)) + kGoOn;
}

QString BelowZeroQuestion(const QString& label, double amount)
{
    return amount < 0 ? QStringLiteral("%1이 %2입니다.").arg(label, won(amount)) + kGoOn : QString();
}

} // namespace kelda
