// The questions asked before what is allowed but usually a slip: each at its border, with the
// amounts shown as the shop reads them.
#include "sales/slips.h"

#include <gtest/gtest.h>

using namespace kelda;

namespace {

// Calls each question function with amounts at its border and just past it, and compares the text
// it gives, which is empty when there is nothing to ask. The calls stand in the table of cases, so
// the single test body only compares. This tail closes each question and must be defined before
// kPoints, which is built from it.
const QString kGoOn = QStringLiteral("\r\r계속 진행하시겠습니까?");

struct Case {
    const char* what;
    QString asked;    // the question given
    QString expected; // empty: none
};

class SlipQuestions : public ::testing::TestWithParam<Case> {};

TEST_P(SlipQuestions, AskOnlyPastTheBorder)
{
    EXPECT_EQ(GetParam().asked.toStdString(), GetParam().expected.toStdString()) << GetParam().what;
}

const QString kPoints = QStringLiteral("현재 적립금액이 부족합니다.") + kGoOn;

// The points question compares the points used with the balance: 3000 of 3000 passes, 3001 asks.
// On a balance of -500 even 0 points are above it and ask, while 0 on 0 does not.
INSTANTIATE_TEST_SUITE_P(
    Borders, SlipQuestions,
    ::testing::Values(
        Case{"points within", PointsAboveBalanceQuestion(3000, 3000), {}},
        Case{"points one above", PointsAboveBalanceQuestion(3001, 3000), kPoints},
        Case{"points on a negative balance", PointsAboveBalanceQuestion(1, -500), kPoints},
        Case{"no points on a negative balance", PointsAboveBalanceQuestion(0, -500), kPoints},
        Case{"no points", PointsAboveBalanceQuestion(0, 0), {}},
        Case{"paid what is owed", PaymentAboveReceivableQuestion(30000, 30000), {}},
        Case{"paid one above", PaymentAboveReceivableQuestion(30001, 30000),
             QStringLiteral("입금액 30,001원이 미수금액 30,000원보다 많습니다.") + kGoOn},
        Case{"paid with nothing owed", PaymentAboveReceivableQuestion(1000, 0),
             QStringLiteral("입금액 1,000원이 미수금액 0원보다 많습니다.") + kGoOn},
        Case{"paid nothing", PaymentAboveReceivableQuestion(0, 0), {}},
        Case{"cash zero", BelowZeroQuestion(QStringLiteral("현금입금"), 0), {}},
        Case{"cash below", BelowZeroQuestion(QStringLiteral("현금입금"), -1000),
             QStringLiteral("현금입금이 -1,000원입니다.") + kGoOn},
        Case{"receivable below", BelowZeroQuestion(QStringLiteral("미수금액"), -12345678),
             QStringLiteral("미수금액이 -12,345,678원입니다.") + kGoOn}));

} // namespace
