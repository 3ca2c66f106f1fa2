// The stock receipt screens driven as a user would: the list with its totals, access level,
// printout and save; the entry dialog with barcode entry, the product picker, "적용" and
// "취소"; the edit dialog; and the barcode labels printed from the entry's lines.
#include "dialog_driver.h"
#include "pdf_preview.h"
#include "program_output.h"
#include "qtest_main.h"
#include "staff/session.h"
#include "stock/stock_moves.h"
#include "stock/ui/frm_sang_in_out.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "text/text_utils.h"
#include "widgets/db_grid.h"
#include "widgets/save_grid.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::whenModal;

using kelda::test::PdfPreview;

class TestStockReceipts : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> f_;
    std::unique_ptr<test::Messages> messages_;
    const QDate today_{2031, 7, 14}; // the program's today, far from the machine's

    void addProduct(const QString& code, const QString& barcode, const QString& name, int stock)
    {
        f_->sql("INSERT INTO Sangpum (ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego, "
                "Prnstatus) VALUES (?, ?, ?, ?, 1000, 1500, 0, ?, 0, 1)",
                {code.left(4), code, barcode, name, stock});
        Dm->DbSangpum->refresh();
    }
    int stockOf(const QString& code)
    {
        return store::scalar(f_->db(), "SELECT Jaego FROM Sangpum WHERE SangCode = ?", {code}).toInt();
    }
    void record(const QString& kind, const QString& code, int su, const QString& supplier, const QDate& day)
    {
        f_->sql("DELETE FROM SalesTmp");
        f_->sql("INSERT INTO SalesTmp (SangCode, BarCode, SangName, InPay, Danga, Su, SumPay, Prnstatus) "
                "SELECT SangCode, BarCode, SangName, InPay, Danga, ?, ? * InPay, 1 FROM Sangpum WHERE SangCode = ?",
                {su, su, code});
        stock::ApplyEntryLines(f_->db(), kind, supplier, day, QTime(9, 0));
        f_->sql("DELETE FROM SalesTmp");
    }
    // Fills the entry dialog's line from a barcode and adds it with the quantity.
    static void enterLine(QWidget* dialog, const QString& barcode, const QString& quantity)
    {
        test::retype(dialog, "edtBarcode", barcode);
        test::enter(dialog);
        QCOMPARE(test::focusName(dialog), QStringLiteral("edtSu")); // a known barcode moves on
        test::retype(dialog, "edtSu", quantity);
        test::enter(dialog); // Enter in the quantity adds the line
    }
    void receive(TFrmSangInOut& screen, const QString& kind, const QString& barcode, const QString& quantity)
    {
        whenModal("FrmSangInoutInput", [=](QWidget* w) {
            child<QComboBox>(w, "cbGubun")->setCurrentText(kind);
            enterLine(w, barcode, quantity);
            child<QPushButton>(w, "btnApply")->click();
        });
        screen.addMovements();
    }
    void selectRowWithNum(TFrmSangInOut& screen, qlonglong num)
    {
        auto* grid = child<QTableView>(&screen, "DBGrid1");
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data(Qt::EditRole).toLongLong() == num)
                grid->setCurrentIndex(grid->model()->index(r, 1));
    }

private slots:
    void init()
    {
        setClock(QDateTime(today_, QTime(14, 5)));
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
        f_->sql("INSERT INTO Company (Code, Sangho) VALUES ('0001', '가나상사'), ('0002', '다라무역')");
        Dm->DbCompany->refresh();
    }
    void cleanup()
    {
        test::endDialogs();
        messages_.reset();
        f_.reset();
        setClock(std::nullopt);
    }

    void listOpensOnThisMonthAndLevelGuardsDelete()
    {
        for (const QString& lvl : {level::Restricted, level::Master}) {
            TFrmSangInOut screen(nullptr, lvl);
            screen.show();
            QCOMPARE(screen.windowTitle(), QStringLiteral("상품 입고 반품"));
            QCOMPARE(child<QDateEdit>(&screen, "edtSdate")->date(), QDate(today_.year(), today_.month(), 1));
            QCOMPARE(child<QDateEdit>(&screen, "edtEdate")->date(), QDate(today_.year(), today_.month(), today_.daysInMonth()));
            QCOMPARE(child<QComboBox>(&screen, "cbGubun")->currentText(), QStringLiteral("전체"));
            QCOMPARE(child<QPushButton>(&screen, "btnDelete")->isEnabled(), lvl == level::Master);
            for (const char* total : {"edtSumIn", "edtSumOut", "edtSumNet"})
                QCOMPARE(child<QLineEdit>(&screen, total)->text(), QString("0"));
        }
    }

    void receiptDeleteAndReturnThroughTheScreens()
    {
        addProduct("000100001", "8800001000038", "유기농 녹차", 3);
        TFrmSangInOut screen(nullptr, level::Master);
        screen.show();
        child<QLineEdit>(&screen, "edtComCode")->setText("0001");
        child<QLineEdit>(&screen, "edtComName")->setText("가나상사");

        receive(screen, "매입", "8800001000038", "10");
        QCOMPARE(stockOf("000100001"), 13);
        auto* grid = child<QTableView>(&screen, "DBGrid1");
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->index(0, 10).data().toString(), QString("10,000"));
        QCOMPARE(child<QLineEdit>(&screen, "edtSumIn")->text(), QString("10,000"));
        QCOMPARE(store::scalar(f_->db(), "SELECT GDate FROM SangInOut").toString(), DateText(today_));
        QCOMPARE(store::scalar(f_->db(), "SELECT GTime FROM SangInOut").toString(), QString("14:05"));

        // Delete asks; the stock goes back.
        selectRowWithNum(screen, store::scalar(f_->db(), "SELECT Num FROM SangInOut").toLongLong());
        screen.deleteMovement();
        QCOMPARE(messages_->texts.last(), QStringLiteral("상품 입고/반품 내역을 삭제합니다.\r\r삭제 할까요?"));
        QCOMPARE(stockOf("000100001"), 3);
        QCOMPARE(grid->model()->rowCount(), 0);

        receive(screen, "반품", "8800001000038", "5");
        QCOMPARE(stockOf("000100001"), -2);
        QCOMPARE(child<QLineEdit>(&screen, "edtSumOut")->text(), QString("5,000"));
        QCOMPARE(child<QLineEdit>(&screen, "edtSumNet")->text(), QString("-5,000"));

        // With nothing chosen in an empty period, delete removes nothing.
        child<QDateEdit>(&screen, "edtSdate")->setDate(QDate(2001, 1, 1));
        child<QDateEdit>(&screen, "edtEdate")->setDate(QDate(2001, 1, 31));
        screen.RefreshMovements();
        screen.deleteMovement();
        QCOMPARE(f_->count("SangInOut"), 1);
    }

    void kindChoiceFiltersTheListButNotTheTotals()
    {
        addProduct("000100001", "8800001000038", "녹차", 0);
        record("매입", "000100001", 4, "0001", today_);
        record("반품", "000100001", 1, "0001", today_);
        record("매입", "000100001", 2, "0002", today_);
        TFrmSangInOut screen(nullptr, level::Master);
        screen.show();
        child<QComboBox>(&screen, "cbGubun")->setCurrentText("반품");
        auto* grid = child<QTableView>(&screen, "DBGrid1");
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("반품"));
        QCOMPARE(child<QLineEdit>(&screen, "edtSumIn")->text(), QString("6,000"));
        QCOMPARE(child<QLineEdit>(&screen, "edtSumOut")->text(), QString("1,000"));

        // Choosing a supplier (Enter in the code) refreshes for that supplier.
        whenModal("FrmSelectCom", [](QWidget* w) {
            auto* g = child<QTableView>(w, "DBGrid1");
            g->setCurrentIndex(g->model()->index(1, 0)); // "다라무역"
            emit g->doubleClicked(g->currentIndex());
        });
        QTest::keyClick(child<QLineEdit>(&screen, "edtComCode"), Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(&screen, "edtComName")->text(), QStringLiteral("다라무역"));
        QCOMPARE(grid->model()->rowCount(), 0);
        QCOMPARE(child<QLineEdit>(&screen, "edtSumIn")->text(), QString("2,000"));
        QCOMPARE(screen.reportTitle(),
                 QStringLiteral("다라무역[%1~%2]")
                     .arg(DateText(QDate(today_.year(), today_.month(), 1)),
                          DateText(QDate(today_.year(), today_.month(), today_.daysInMonth()))));
    }

    void cancelledEntryLeavesNothingAndApplyNeedsASupplier()
    {
        addProduct("000100001", "8800001000038", "녹차", 7);
        TFrmSangInOut screen(nullptr, level::Master);
        screen.show();
        bool seen = false;
        whenModal("FrmSangInoutInput", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("상품 입고/반품 등록"));
            QCOMPARE(child<QDateEdit>(w, "edtGdate")->date(), today_);
            enterLine(w, "8800001000038", "3");
            enterLine(w, "8800001000038", "2");
            QCOMPARE(f_->count("SalesTmp"), 2);
            child<QPushButton>(w, "btnApply")->click();
            QCOMPARE(messages_->texts.last(), QStringLiteral("입고처를 선택하세요"));
            QVERIFY(w->isVisible());
            child<QPushButton>(w, "btnCancel")->click();
            seen = true;
        });
        screen.addMovements();
        QVERIFY(seen);
        QCOMPARE(f_->count("SangInOut"), 0);
        QCOMPARE(f_->count("SalesTmp"), 0);
        QCOMPARE(stockOf("000100001"), 7);
    }

    void linesAreEditedInPlaceAndAppliedTogether()
    {
        addProduct("000100001", "8800001000038", "녹차", 0);
        addProduct("000100002", "8800001000045", "홍차", 0);
        TFrmSangInOut screen(nullptr, level::Master);
        screen.show();
        whenModal("FrmSangInoutInput", [&](QWidget* w) {
            child<QLineEdit>(w, "edtComCode")->setText("0002");
            enterLine(w, "8800001000038", "3");
            // The picker on the product code: purpose 1 shows the purchase price and label flag.
            child<QLineEdit>(w, "edtSangCode")->setText("0002");
            whenModal("FrmSelectSangpum", [](QWidget* p) {
                auto* g = child<QTableView>(p, "DBGrid1");
                QCOMPARE(g->model()->rowCount(), 1);
                QStringList titles;
                for (int c : visibleColumns(g))
                    titles.append(g->model()->headerData(c, Qt::Horizontal).toString());
                QCOMPARE(titles, (QStringList{"상품코드", "바코드", "상품명", "재고", "입고단가", "출력"}));
                QTest::keyClick(g, Qt::Key_Return);
            });
            QTest::keyClick(child<QLineEdit>(w, "edtSangCode"), Qt::Key_Return);
            QCOMPARE(child<QLineEdit>(w, "edtSangName")->text(), QStringLiteral("홍차"));
            QCOMPARE(child<QComboBox>(w, "cbPrn")->currentText(), QString("True"));
            auto* su = child<QLineEdit>(w, "edtSu");
            su->setText("4");
            QTest::keyClick(su, Qt::Key_Return);
            // Load the first line, change its quantity: "추가" becomes "수정" and back.
            auto* grid = child<DbGrid>(w, "DBGrid1");
            Dm->DbSalesTemp->first();
            emit grid->doubleClicked(grid->model()->index(0, 1));
            QCOMPARE(child<QPushButton>(w, "btnAdd")->text(), QStringLiteral("수정"));
            su->setText("6");
            child<QPushButton>(w, "btnAdd")->click();
            QCOMPARE(child<QPushButton>(w, "btnAdd")->text(), QStringLiteral("추가"));
            QCOMPARE(f_->count("SalesTmp"), 2);
            child<QPushButton>(w, "btnApply")->click();
        });
        screen.addMovements();
        QCOMPARE(stockOf("000100001"), 6);
        QCOMPARE(stockOf("000100002"), 4);
        QCOMPARE(store::scalar(f_->db(), "SELECT COUNT(*) FROM SangInOut WHERE ComCode = '0002'").toInt(), 2);
        QCOMPARE(f_->count("SalesTmp"), 0);
    }

    void unknownBarcodeOffersToRegisterTheProduct()
    {
        TFrmSangInOut screen(nullptr, level::Master);
        screen.show();
        whenModal("FrmSangInoutInput", [&](QWidget* w) {
            auto* edit = child<QLineEdit>(w, "edtBarcode");
            messages_->answer = true;
            whenModal("FrmSangpumInput", [](QWidget* p) {
                QCOMPARE(p->windowTitle(), QStringLiteral("상품등록"));
                QVERIFY(!child<QPushButton>(p, "btnAuto")->isEnabled());
                child<QLineEdit>(p, "edtComCode")->setText("0001");
                child<QLineEdit>(p, "edtSangName")->setText("새 상품");
                child<QLineEdit>(p, "edtInPay")->setText("700");
                child<QPushButton>(p, "btnOk")->click();
            });
            edit->setText("5901234123457");
            QTest::keyClick(edit, Qt::Key_Return);
            QCOMPARE(messages_->texts.last(), QStringLiteral("등록된 상품이 없습니다.\r\r 상품을 등록하시겠습니까??"));
            QVERIFY(edit->text().isEmpty());
            // Scanned again, the new product fills the line.
            edit->setText("5901234123457");
            QTest::keyClick(edit, Qt::Key_Return);
            QCOMPARE(child<QLineEdit>(w, "edtSangName")->text(), QStringLiteral("새 상품"));
            QCOMPARE(child<QLineEdit>(w, "edtSangCode")->text(), QString("000100001"));
            QCOMPARE(child<QLineEdit>(w, "edtInPay")->text(), QString("700"));
            child<QPushButton>(w, "btnCancel")->click();
        });
        screen.addMovements();
        QCOMPARE(f_->count("Sangpum"), 1);
        QCOMPARE(f_->count("SangInOut"), 0);
    }

    // Enter through the line of the entry dialog and past its last box (the sale price) lands
    // on "추가" without adding anything; Esc then leaves nothing.
    void enterRunsThroughTheEntryLine()
    {
        addProduct("000100001", "8800001000038", "녹차", 7);
        TFrmSangInOut screen(nullptr, level::Master);
        screen.show();
        QList<QStringList> walks;
        whenModal("FrmSangInoutInput", [&](QWidget* w) {
            test::clickInto(w, "edtInPay");
            walks << test::enterWalk(w, "edtSu"); // Enter in the quantity adds the line
            test::clickInto(w, "cbPrn");
            walks << test::enterWalk(w, "edtBarcode"); // Enter in the barcode looks it up
            test::clickInto(w, "edtDanga");
            walks << test::enterWalk(w);
            walks << QStringList{QString::number(f_->count("SalesTmp"))};
            test::esc(w);
        });
        screen.addMovements();
        QCOMPARE(walks, (QList<QStringList>{{"edtSu"}, {"edtBarcode"}, {"btnAdd"}, {"0"}}));
        QCOMPARE(f_->count("SalesTmp"), 0);
        QCOMPARE(f_->count("SangInOut"), 0);
    }

    // The edit dialog: Enter from the price past the quantity lands on "적용", and Enter there
    // applies.
    void editDialogByKeys()
    {
        addProduct("000100001", "8800001000038", "녹차", 0);
        record("매입", "000100001", 10, "0001", today_);
        TFrmSangInOut screen(nullptr, level::Master);
        screen.show();
        selectRowWithNum(screen, store::scalar(f_->db(), "SELECT Num FROM SangInOut").toLongLong());
        QStringList walk;
        whenModal("FrmSangInOutEdit", [&](QWidget* w) {
            test::clickInto(w, "edtDanga");
            test::enter(w);
            test::typeText(w, "4");
            walk = test::enterWalk(w);
            test::enter(w);
        });
        screen.editMovement();
        QCOMPARE(walk, QStringList{"btnApply"});
        QCOMPARE(stockOf("000100001"), 4);
        QCOMPARE(store::scalar(f_->db(), "SELECT Su FROM SangInOut").toInt(), 4);
    }

    void editDialogRefusesTextAndMovesStockByTheDifference()
    {
        addProduct("000100001", "8800001000038", "녹차", 0);
        record("매입", "000100001", 10, "0001", today_);
        TFrmSangInOut screen(nullptr, level::Master);
        screen.show();
        QCOMPARE(stockOf("000100001"), 10);
        selectRowWithNum(screen, store::scalar(f_->db(), "SELECT Num FROM SangInOut").toLongLong());
        whenModal("FrmSangInOutEdit", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("상품 입고/반품 수정"));
            QCOMPARE(child<QLineEdit>(w, "edtSangName")->text(), QStringLiteral("녹차"));
            QCOMPARE(child<QLineEdit>(w, "edtSu")->text(), QString("10"));
            for (const char* bad : {"칠", "7.5"}) {
                child<QLineEdit>(w, "edtSu")->setText(QString::fromUtf8(bad));
                child<QPushButton>(w, "btnApply")->click();
                QVERIFY(w->isVisible());
            }
            child<QLineEdit>(w, "edtSu")->setText("7");
            child<QLineEdit>(w, "edtDanga")->setText("abc");
            child<QPushButton>(w, "btnApply")->click();
            QVERIFY(w->isVisible());
            QCOMPARE(messages_->texts.size(), 3);
            QCOMPARE(stockOf("000100001"), 10); // nothing posted
            child<QLineEdit>(w, "edtDanga")->setText("1,200");
            child<QPushButton>(w, "btnApply")->click();
        });
        screen.editMovement();
        QCOMPARE(stockOf("000100001"), 7);
        QCOMPARE(store::scalar(f_->db(), "SELECT OutPay FROM SangInOut").toDouble(), 8400.0);
        QCOMPARE(child<QLineEdit>(&screen, "edtSumIn")->text(), QString("8,400"));
        QCOMPARE(Dm->DbSangInOut->state(), TableCursor::State::Browse);
    }

    // A purchase price the boxes show rounded is recorded as the product holds it, and editing
    // only the quantity keeps it.
    void fractionalPurchasePricesStayAsTheyAre_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("quantity");
        QTest::newRow("a third of a thousand") << 333.33 << 3;
        QTest::newRow("half a won") << 1234.5 << 1;
    }
    void fractionalPurchasePricesStayAsTheyAre()
    {
        QFETCH(double, price);
        QFETCH(int, quantity);
        f_->sql("INSERT INTO Sangpum (ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego, "
                "Prnstatus) VALUES ('0001', '000100001', '8800001000038', '녹차', ?, 1500, 0, 0, 0, 1)",
                {price});
        Dm->DbSangpum->refresh();
        TFrmSangInOut screen(nullptr, level::Master);
        screen.show();
        child<QLineEdit>(&screen, "edtComCode")->setText("0001");
        receive(screen, "매입", "8800001000038", QString::number(quantity));
        QCOMPARE(store::scalar(f_->db(), "SELECT Danga FROM SangInOut").toDouble(), price);
        QCOMPARE(store::scalar(f_->db(), "SELECT OutPay FROM SangInOut").toDouble(), price * quantity);

        selectRowWithNum(screen, store::scalar(f_->db(), "SELECT Num FROM SangInOut").toLongLong());
        bool edited = false;
        whenModal("FrmSangInOutEdit", [&](QWidget* w) {
            auto* su = child<QLineEdit>(w, "edtSu");
            su->setFocus();
            su->selectAll();
            QTest::keyClicks(su, QString::number(quantity + 1));
            child<QPushButton>(w, "btnApply")->click();
            edited = !w->isVisible();
        });
        screen.editMovement();
        QVERIFY(edited);
        QVERIFY2(messages_->texts.isEmpty(), qPrintable(messages_->texts.join('|')));
        QCOMPARE(store::scalar(f_->db(), "SELECT Danga FROM SangInOut").toDouble(), price);
        QCOMPARE(store::scalar(f_->db(), "SELECT OutPay FROM SangInOut").toDouble(), price * (quantity + 1));
        QCOMPARE(stockOf("000100001"), quantity + 1);
    }

    void labelsFromTheEntryLines()
    {
        addProduct("000100001", "8800001000038", "유기농 녹차", 0);
        addProduct("000100002", "ABC-123", "수입 과자", 0);
        PdfPreview preview;
        TFrmSangInOut screen(nullptr, level::Master);
        screen.show();
        whenModal("FrmSangInoutInput", [&](QWidget* w) {
            enterLine(w, "8800001000038", "2");
            enterLine(w, "ABC-123", "1");
            whenModal("FrmBarPrint", [&](QWidget* b) {
                QCOMPARE(b->windowTitle(), QStringLiteral("바코드 출력"));
                auto* blank = child<QLineEdit>(b, "edtBlank");
                QCOMPARE(blank->text(), QString("0"));
                blank->setText("2.4");
                child<QPushButton>(b, "btnPrint")->click();
                QCOMPARE(messages_->texts.last(), QStringLiteral("'2.4'은(는) 올바른 정수가 아닙니다."));
                QCOMPARE(preview.calls, 0);
                // Typed: more blanks than a partly used sheet can have are refused.
                blank->setFocus();
                blank->selectAll();
                test::typeText(b, "16");
                child<QPushButton>(b, "btnPrint")->click();
                QCOMPARE(messages_->texts.last(), QStringLiteral("라벨 공란수는 0에서 15 사이로 입력하세요."));
                QCOMPARE(preview.calls, 0);
                QCOMPARE(f_->count("Barcode"), 0);
                blank->setText("3");
                child<QPushButton>(b, "btnPrint")->click();
                child<QPushButton>(b, "btnCancel")->click();
            });
            child<DbGrid>(w, "DBGrid1")->findChild<QAction*>("menuBarPrint")->trigger();
            child<QPushButton>(w, "btnCancel")->click();
        });
        screen.addMovements();
        QCOMPARE(preview.calls, 1);
        QCOMPARE(f_->count("Barcode"), 6);
        test::programOutput("pdftoppm", {"-r", "300", "-png", preview.pdf(), preview.dir.filePath("page")});
        const QStringList codes =
            test::programOutput("zbarimg", {"--quiet", "--raw", preview.dir.filePath("page-1.png")}).split('\n', Qt::SkipEmptyParts);
        // zbar reports equal symbols of one image once; the names count the labels.
        QCOMPARE(codes, QStringList{"8800001000038"});
        const QString text = preview.text();
        QCOMPARE(text.count("유기농녹차"), 2);
        QVERIFY2(text.contains("ABC-123"), qPrintable(text)); // printed as text without bars
        QVERIFY(text.contains("수입과자"));
        QVERIFY(text.contains("가격:₩1,500"));
    }

    void listPrintsAndSaves()
    {
        addProduct("000100001", "8800001000038", "유기농 녹차", 0);
        for (int i = 0; i < 60; ++i)
            record(i % 4 == 3 ? "반품" : "매입", "000100001", i + 1, "0001", today_);
        TFrmSangInOut screen(nullptr, level::Master);
        screen.show();
        child<QLineEdit>(&screen, "edtComName")->setText("가나상사");

        PdfPreview preview;
        screen.printList();
        QCOMPARE(preview.calls, 1);
        const QString text = preview.text();
        const QString title = QStringLiteral("가나상사[%1~%2]")
                                  .arg(DateText(QDate(today_.year(), today_.month(), 1)),
                                       DateText(QDate(today_.year(), today_.month(), today_.daysInMonth())));
        QVERIFY2(text.contains(title), qPrintable(text.left(300)));
        QVERIFY(text.contains("출력일:" + DateText(today_)));
        QVERIFY(text.contains("Page.1"));
        QVERIFY(text.contains("Page.2"));
        QVERIFY(text.contains("일련번호"));
        QVERIFY(text.contains("60,000")); // the last row's amount

        QTemporaryDir dir;
        whenModal("SaveDialog", [&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            dialog->selectNameFilter("Comma separated values (*.csv)");
            dialog->setDirectory(dir.path());
            test::clickInto(w, "fileNameEdit");
            test::typeText(w, QStringLiteral("입고목록"));
            test::enter(w);
        });
        screen.saveList();
        QFile saved(dir.filePath("입고목록.csv"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = saved.readAll().split('\n');
        QCOMPARE(lines.size(), 62); // titles, 60 rows, the empty piece after the last line end
        QVERIFY(lines[0].startsWith("\xEF\xBB\xBF" "일련번호,구분,거래일"));
    }
};

KELDA_QTEST_MAIN(TestStockReceipts)
#include "tst_stock_receipts.moc"
