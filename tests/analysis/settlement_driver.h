#pragma once
// Choosing a settlement report as a user does: the closed list moved with the arrow keys, then
// waiting until the screen has shown it.
#include "analysis/ui/frm_pay_analyze.h"
#include "dialog_driver.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

namespace kelda::test {

inline void chooseSettlementReport(ui::TFrmPayAnalyze& screen, int kind)
{
    auto* list = child<QComboBox>(&screen, "cbReport");
    list->setFocus();
    QSignalSpy done(&screen, &ui::TFrmPayAnalyze::reportFinished);
    while (list->currentIndex() > kind)
        QTest::keyClick(list, Qt::Key_Up);
    while (list->currentIndex() < kind)
        QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(done.count() > 0 || done.wait(10000));
    QTRY_VERIFY(!screen.isBusy());
}

} // namespace kelda::test
