// The supplier, product and gift screens driven as a user would: buttons, keys typed into the
// product grid by a barcode scanner, the product dialog with its automatic barcode, the name
// search and the sort menu, on a real store.
#include "dialog_driver.h"
#include "qtest_main.h"
#include "staff/session.h"
#include "stock/stock_codes.h"
#include "stock/ui/frm_company.h"
#include "stock/ui/frm_sangpum.h"
#include "stock/ui/frm_saunpum.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store_fixture.h"
#include "type_text.h"
#include "widgets/db_grid.h"
#include "widgets/screens.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::whenModal;

class TestProductScreens : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> f_;
    std::unique_ptr<test::Messages> messages_;

    void addSupplier(const QString& code, const QString& name)
    {
        f_->sql("INSERT INTO Company (Code, Sangho) VALUES (?, ?)", {code, name});
        Dm->DbCompany->refresh();
    }
    void addProduct(const QString& code, const QString& barcode, const QString& name)
    {
        f_->sql("INSERT INTO Sangpum (ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego, "
                "Prnstatus) VALUES (?, ?, ?, ?, 800, 1200, 0, 5, 1, 0)",
                {code.left(4), code, barcode, name});
        Dm->DbSangpum->refresh();
    }
    QVariant productField(const QString& barcode, const QString& field)
    {
        static const QStringList fields = {"SangCode", "ComCode", "Danga", "Prnstatus", "SangName"};
        Q_ASSERT(fields.contains(field));
        return store::scalar(f_->db(), QString("SELECT %1 FROM Sangpum WHERE BarCode = ?").arg(field), {barcode});
    }

private slots:
    void init()
    {
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
    }
    void cleanup()
    {
        test::endDialogs();
        messages_.reset();
        f_.reset();
    }

    void menuItemsOpenTheScreens()
    {
        registerAllScreens();
        const QList<QPair<QString, QString>> screens = {
            {"menuCompany", "입고처 등록"}, {"menuSangpum", "상품 등록"}, {"menuSaunpum", "사은품 등록"}};
        for (const auto& [menu, caption] : screens) {
            QString seen;
            const QString name = menu == "menuCompany" ? "FrmCompany" : menu == "menuSangpum" ? "FrmSangpum" : "FrmSaunpum";
            whenModal(name, [&](QWidget* w) {
                seen = w->windowTitle();
                child<QPushButton>(w, "btnClose")->click();
            });
            QVERIFY(openScreen(menu, nullptr));
            QCOMPARE(seen, caption);
        }
    }

    void supplierCodesFollowTheLastAndDeleteAsks()
    {
        TFrmCompany screen;
        screen.show();
        for (const QString& name : {QStringLiteral("가나상사"), QStringLiteral("다라무역"), QStringLiteral("마바유통")}) {
            whenModal("FrmCompanyInput", [&](QWidget* w) {
                QCOMPARE(w->windowTitle(), QStringLiteral("거래처 [등록/수정]"));
                child<QLineEdit>(w, "edtSangho")->setText(name);
                child<QLineEdit>(w, "edtDamdang")->setText("홍길동");
                child<QPushButton>(w, "btnOk")->click();
            });
            screen.addCompany();
        }
        QCOMPARE(f_->count("Company"), 3);
        QCOMPARE(store::scalar(f_->db(), "SELECT Damdang FROM Company WHERE Code = '0002'").toString(), QString("홍길동"));

        // Deleting the last supplier asks first; a "No" keeps it.
        Dm->DbCompany->locate("Code", "0003");
        messages_->answer = false;
        screen.deleteCompany();
        QCOMPARE(f_->count("Company"), 3);
        QCOMPARE(messages_->texts.last(), QStringLiteral("선택된 거래처의 모든 정보가 삭제됩니다.\r\r거래처를 삭제할까요?"));
        messages_->answer = true;
        Dm->DbCompany->locate("Code", "0002");
        screen.deleteCompany();
        QCOMPARE(f_->count("Company"), 2);

        // A cancelled dialog adds nothing; the next code still follows the highest.
        whenModal("FrmCompanyInput", [](QWidget* w) { child<QPushButton>(w, "btnCancel")->click(); });
        screen.addCompany();
        QCOMPARE(f_->count("Company"), 2);
        whenModal("FrmCompanyInput", [](QWidget* w) {
            child<QLineEdit>(w, "edtSangho")->setText("사아상회");
            child<QPushButton>(w, "btnOk")->click();
        });
        screen.addCompany();
        QCOMPARE(store::scalar(f_->db(), "SELECT Code FROM Company WHERE Sangho = '사아상회'").toString(), QString("0004"));
    }

    void scannedBarcodesRegisterNewProductsAndReportKnownOnes()
    {
        addSupplier("0001", "가나상사");
        addProduct("000100001", "8801111111111", "기존 상품");
        TFrmSangpum screen;
        screen.show();
        auto* grid = child<DbGrid>(&screen, "DBGrid1");
        grid->setFocus();

        // A known barcode is reported, nothing is added.
        QTest::keyClicks(grid, "8801111111111");
        QCOMPARE(screen.windowTitle(), QString("8801111111111"));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(messages_->texts.last(), QStringLiteral("이미 등록된 바코드 입니다."));
        QCOMPARE(screen.windowTitle(), QStringLiteral("상품등록"));
        QVERIFY(screen.scanBuffer().isEmpty());
        QCOMPARE(f_->count("Sangpum"), 1);

        // An unknown one opens the product dialog; confirming needs a supplier.
        bool checked = false;
        whenModal("FrmSangpumInput", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("상품등록"));
            QCOMPARE(child<QLineEdit>(w, "edtBarCode")->text(), QString("4006381333931"));
            QVERIFY(!child<QPushButton>(w, "btnAuto")->isEnabled());
            QVERIFY(!child<QComboBox>(w, "cbPrnstatus")->isEnabled());
            child<QPushButton>(w, "btnOk")->click();
            QCOMPARE(messages_->texts.last(), QStringLiteral("입고처 나 바코드가 입력되지 않았습니다."));
            QVERIFY(w->isVisible());
            child<QLineEdit>(w, "edtComCode")->setText("0001");
            child<QLineEdit>(w, "edtSangName")->setText("수입 초콜릿");
            child<QPushButton>(w, "btnOk")->click();
            checked = true;
        });
        QTest::keyClicks(grid, "4006381333931");
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(checked);
        QCOMPARE(productField("4006381333931", "SangCode").toString(), QString("000100002"));
        QCOMPARE(productField("4006381333931", "Prnstatus").toInt(), 0);
        QCOMPARE(screen.windowTitle(), QStringLiteral("상품등록"));
        QVERIFY(screen.scanBuffer().isEmpty());

        // Cancelling the dialog of a scanned barcode leaves no row.
        whenModal("FrmSangpumInput", [](QWidget* w) { child<QPushButton>(w, "btnCancel")->click(); });
        QTest::keyClicks(grid, "9780201379624");
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(f_->count("Sangpum"), 2);
        QVERIFY(!productField("9780201379624", "SangCode").isValid());
        QCOMPARE(Dm->DbSangpum->state(), TableCursor::State::Browse);

        // Enter with nothing scanned edits the current product.
        whenModal("FrmSangpumInput", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("상품 수정"));
            child<QPushButton>(w, "btnCancel")->click();
        });
        QTest::keyClick(grid, Qt::Key_Return);
    }

    void newProductGetsSupplierCodeAndAutomaticBarcode()
    {
        addSupplier("0001", "가나상사");
        addSupplier("0002", "다라무역");
        addProduct("000100007", "8801111111111", "기존 상품");
        TFrmSangpum screen;
        screen.show();
        whenModal("FrmSangpumInput", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("상품 등록"));
            child<QLineEdit>(w, "edtComCode")->setText("12");
            child<QPushButton>(w, "btnAuto")->click();
            QCOMPARE(messages_->texts.last(), QStringLiteral("입고처를 먼저 선택하세요"));
            // The supplier picker fills the code: the second supplier by name.
            whenModal("FrmSelectCom", [](QWidget* sel) {
                QCOMPARE(sel->windowTitle(), QStringLiteral("입고처 선택"));
                auto* g = child<QTableView>(sel, "DBGrid1");
                QCOMPARE(g->model()->rowCount(), 2);
                QCOMPARE(g->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("상호"));
                g->setCurrentIndex(g->model()->index(1, 0));
                QTest::keyClick(g, Qt::Key_Return);
            });
            child<QPushButton>(w, "btnSelectCom")->click();
            QCOMPARE(child<QLineEdit>(w, "edtComCode")->text(), QString("0002"));
            child<QPushButton>(w, "btnAuto")->click();
            QCOMPARE(child<QLineEdit>(w, "edtBarCode")->text(), stock::MakeBarcode("000200008"));
            QCOMPARE(child<QComboBox>(w, "cbPrnstatus")->currentText(), QString("True"));
            child<QLineEdit>(w, "edtSangName")->setText("유기농 녹차");
            auto* price = child<QLineEdit>(w, "edtDanga");
            price->setText("12,000");
            QFocusEvent focusIn(QEvent::FocusIn);
            QApplication::sendEvent(price, &focusIn);
            QCOMPARE(price->text(), QString("12000")); // entering removes the separators
            child<QPushButton>(w, "btnOk")->click();
        });
        screen.addProduct();
        const QString barcode = stock::MakeBarcode("000200008");
        QCOMPARE(productField(barcode, "SangCode").toString(), QString("000200008"));
        QCOMPARE(productField(barcode, "ComCode").toString(), QString("0002"));
        QCOMPARE(productField(barcode, "Danga").toDouble(), 12000.0);
        QCOMPARE(productField(barcode, "Prnstatus").toInt(), 1);
    }

    void editingNeverChangesTheCodeAndBadNumbersStay()
    {
        addProduct("000100001", "8801111111111", "녹차");
        TFrmSangpum screen;
        screen.show();
        Dm->DbSangpum->first();
        whenModal("FrmSangpumInput", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("상품 수정"));
            QVERIFY(!child<QPushButton>(w, "btnAuto")->isEnabled());
            child<QLineEdit>(w, "edtComCode")->setText("0009");
            child<QLineEdit>(w, "edtDanga")->setText("천원");
            child<QPushButton>(w, "btnOk")->click();
            QCOMPARE(messages_->texts.last(), QStringLiteral("'천원'은(는) 올바른 숫자가 아닙니다."));
            QVERIFY(w->isVisible());
            child<QLineEdit>(w, "edtDanga")->setText("1,500");
            child<QPushButton>(w, "btnOk")->click();
        });
        screen.editProduct();
        QCOMPARE(productField("8801111111111", "SangCode").toString(), QString("000100001"));
        QCOMPARE(productField("8801111111111", "ComCode").toString(), QString("0009"));
        QCOMPARE(productField("8801111111111", "Danga").toDouble(), 1500.0);

        messages_->answer = true;
        screen.deleteProduct();
        QCOMPARE(messages_->texts.last(), QStringLiteral("선택된 상품이 삭제됩니다.\r\r상품을 삭제할까요?"));
        QCOMPARE(f_->count("Sangpum"), 0);
    }

    void searchMovesToTheChosenProductAndSortMenuOrders()
    {
        addProduct("000100001", "8801111111111", "현미 녹차");
        addProduct("000100002", "8802222222222", "보리차");
        addProduct("000100003", "8803333333333", "녹차 라떼");
        TFrmSangpum screen;
        screen.show();
        bool found = false;
        whenModal("InputBox", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("상품 찾기"));
            auto* box = static_cast<QInputDialog*>(w);
            QCOMPARE(box->labelText(), QStringLiteral("상품명을 입력하세요"));
            auto* buttons = w->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("확인"));
            QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("취소"));
            whenModal("FrmSangFind", [&](QWidget* r) {
                QCOMPARE(r->windowTitle(), QStringLiteral("상품찾기"));
                auto* g = child<QTableView>(r, "DBGrid1");
                QCOMPARE(g->model()->rowCount(), 2);
                QCOMPARE(g->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("판매가"));
                QCOMPARE(g->model()->index(0, 4).data().toString(), QString("1,200"));
                QCOMPARE(g->model()->index(0, 5).data().toString(), QString("0.00"));
                g->setCurrentIndex(g->model()->index(1, 0)); // "현미 녹차" (by name)
                child<QPushButton>(r, "btnOk")->click();
                found = true;
            });
            box->setTextValue("녹차");
            box->accept();
        });
        QTest::keyClick(child<DbGrid>(&screen, "DBGrid1"), Qt::Key_Space);
        QVERIFY(found);
        QCOMPARE(Dm->DbSangpum->text("SangName"), QStringLiteral("현미 녹차"));
        QCOMPARE(Dm->DbSangpum->indexName(), QString("iSangCode"));
        QVERIFY(!Dm->QrAnalyze->isOpen());

        // A cancelled search does nothing.
        whenModal("InputBox", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        screen.searchProduct();
        QCOMPARE(Dm->DbSangpum->text("SangName"), QStringLiteral("현미 녹차"));

        auto* grid = child<DbGrid>(&screen, "DBGrid1");
        grid->findChild<QAction*>("menuSortName")->trigger();
        QCOMPARE(Dm->DbSangpum->indexName(), QString("iSangName"));
        Dm->DbSangpum->first();
        QCOMPARE(Dm->DbSangpum->text("SangName"), QStringLiteral("녹차 라떼"));
        grid->findChild<QAction*>("menuSortBarCode")->trigger();
        QCOMPARE(Dm->DbSangpum->indexName(), QString("iBarCode"));
    }

    // Another counter sells from the same stock: coming back to the list shows the stock stored
    // now, on the same product, while a list that stays in front does not move.
    void theProductListShowsAnotherCountersStockWhenActivated()
    {
        addProduct("000100001", "8801111111111", "녹차");
        addProduct("000100002", "8802222222222", "보리차");
        TFrmSangpum screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QVERIFY(Dm->DbSangpum->locate("SangCode", "000100002"));
        auto* grid = child<DbGrid>(&screen, "DBGrid1");
        const int column = grid->source()->columnOf("Jaego");
        QVERIFY(column >= 0);
        const auto stockShown = [&] { return grid->model()->index(1, column).data().toString(); };
        QCOMPARE(stockShown(), QStringLiteral("5"));
        {
            const QSqlDatabase other = store::open(DataDir, QStringLiteral("other counter"));
            store::exec(other, "UPDATE Sangpum SET Jaego = 2 WHERE SangCode = '000100002'");
        }
        store::close(QStringLiteral("other counter"));
        QCOMPARE(stockShown(), QStringLiteral("5"));
        test::switchAwayAndBack(screen);
        QCOMPARE(stockShown(), QStringLiteral("2"));
        QCOMPARE(Dm->DbSangpum->text("SangCode"), QStringLiteral("000100002"));
    }

    void theProductListShowsPrintFlagsAsCheckMarks()
    {
        addProduct("000100001", "8801111111111", "녹차");
        addProduct("000100002", "8802222222222", "보리차");
        f_->sql("UPDATE Sangpum SET Prnstatus = 1 WHERE SangCode = '000100002'");
        Dm->DbSangpum->refresh();
        TFrmSangpum screen;
        screen.show();
        auto* grid = child<DbGrid>(&screen, "DBGrid1");
        const int column = grid->source()->columnOf("Prnstatus");
        QVERIFY(column >= 0);
        QVERIFY(!grid->isColumnHidden(column));
        QCOMPARE(grid->model()->headerData(column, Qt::Horizontal).toString(), QStringLiteral("출력"));
        QStringList marks;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex cell = grid->model()->index(row, column);
            QCOMPARE(cell.data(Qt::DisplayRole).toString(), QString()); // no "True" or "False"
            marks.append(cell.data(Qt::CheckStateRole).toInt() == Qt::Checked ? "v" : "-");
            QVERIFY(!(cell.flags() & Qt::ItemIsUserCheckable)); // a list, not a switch
        }
        QCOMPARE(marks, QStringList({"-", "v"}));

        // What shows: a tick of a check box's size in the middle of the cell where the flag is set.
        screen.resize(1300, 240);
        grid->scrollTo(grid->model()->index(0, column));
        grid->clearSelection();
        struct Ink {
            int pixels = 0;
            QRect box;
        };
        auto inkOf = [&](int row) {
            const QRect cell = grid->visualRect(grid->model()->index(row, column));
            const QImage image = grid->viewport()->grab(cell).toImage();
            Ink ink;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 90) { // the tick is drawn near black
                        ++ink.pixels;
                        ink.box |= QRect(x, y, 1, 1);
                    }
            ink.box.translate(-image.width() / 2, -image.height() / 2);
            return ink;
        };
        const Ink unset = inkOf(0), set = inkOf(1);
        QVERIFY2(set.box.width() >= 8 && set.box.height() >= 8, qPrintable(QString::number(set.box.width())));
        QVERIFY(std::abs(set.box.center().x()) <= 3);
        QVERIFY(unset.pixels * 4 < set.pixels); // the tick is what tells them apart
    }

    void refusedValuesKeepTheDialogOnTheirBox()
    {
        addSupplier("0001", "가나상사");
        TFrmSangpum screen;
        screen.show();
        bool refused = false;
        whenModal("FrmSangpumInput", [&](QWidget* w) {
            auto* com = child<QLineEdit>(w, "edtComCode");
            com->setFocus();
            QTest::keyClicks(com, "0001");
            child<QPushButton>(w, "btnAuto")->click();
            QCOMPARE(w->focusWidget(), child<QWidget>(w, "edtSangName"));
            child<QPushButton>(w, "btnOk")->click(); // no name typed
            QCOMPARE(messages_->texts.value(messages_->texts.size() - 1), QStringLiteral("상품명을 입력하십시오."));
            QVERIFY(w->isVisible());
            QCOMPARE(w->focusWidget(), child<QWidget>(w, "edtSangName"));
            test::typeText(w->focusWidget(), QStringLiteral("둥굴레차"));

            auto* stock = child<QLineEdit>(w, "edtJaego");
            stock->setFocus();
            stock->selectAll();
            QTest::keyClicks(stock, "1500000000");
            child<QPushButton>(w, "btnOk")->click();
            QCOMPARE(messages_->texts.value(messages_->texts.size() - 1), QStringLiteral("현재 재고가 너무 큽니다.\r\r1,000,000,000 이하로 입력하십시오."));
            QVERIFY(w->isVisible());
            QCOMPARE(w->focusWidget(), static_cast<QWidget*>(stock));
            stock->selectAll();
            QTest::keyClicks(stock, "15");
            // A price is whole won.
            auto* price = child<QLineEdit>(w, "edtDanga");
            price->setFocus();
            price->selectAll();
            QTest::keyClicks(price, "1500.5");
            child<QPushButton>(w, "btnOk")->click();
            QCOMPARE(messages_->texts.value(messages_->texts.size() - 1), QStringLiteral("판매 단가는 원 단위로 입력하십시오."));
            QVERIFY(w->isVisible());
            QCOMPARE(w->focusWidget(), static_cast<QWidget*>(price));
            price->selectAll();
            QTest::keyClicks(price, "1500");
            child<QPushButton>(w, "btnOk")->click();
            QVERIFY(!w->isVisible());
            refused = true;
        });
        QTest::keyClick(child<DbGrid>(&screen, "DBGrid1"), Qt::Key_Insert);
        QVERIFY(refused);
        QCOMPARE(store::scalar(f_->db(), "SELECT SangName || '/' || Jaego FROM Sangpum").toString(), QStringLiteral("둥굴레차/15"));
        QCOMPARE(store::scalar(f_->db(), "SELECT Danga FROM Sangpum").toDouble(), 1500.0);

        // The supplier's name is on the first page: a refusal shows that page again.
        TFrmCompany suppliers;
        suppliers.show();
        bool shown = false;
        whenModal("FrmCompanyInput", [&](QWidget* w) {
            auto* pages = child<QTabWidget>(w, "PageControl1");
            pages->setCurrentIndex(1);
            test::typeText(child<QLineEdit>(w, "edtDamdang"), QStringLiteral("홍길동"));
            child<QPushButton>(w, "btnOk")->click();
            QCOMPARE(messages_->texts.value(messages_->texts.size() - 1), QStringLiteral("상호를 입력하십시오."));
            QVERIFY(w->isVisible());
            QCOMPARE(pages->currentIndex(), 0);
            QCOMPARE(w->focusWidget(), child<QWidget>(w, "edtSangho"));
            test::typeText(w->focusWidget(), QStringLiteral("한빛상사"));
            child<QPushButton>(w, "btnOk")->click();
            QVERIFY(!w->isVisible());
            shown = true;
        });
        QTest::keyClick(child<DbGrid>(&suppliers, "DBGrid1"), Qt::Key_Insert);
        QVERIFY(shown);
        QCOMPARE(store::scalar(f_->db(), "SELECT Sangho FROM Company WHERE Code = '0002'").toString(), QStringLiteral("한빛상사"));
    }

    // Enter from the first box of each entry dialog to its last and past it: the focus lands on
    // "확인" with nothing saved; Esc then leaves no row behind.
    void enterRunsThroughEachEntryDialog_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("walk");
        QTest::newRow("supplier") << "addCompany" << "FrmCompanyInput" << "edtSangho"
                                  << QStringList{"edtSaNo",  "edtCeoName", "edtUptae",    "edtJongmok",   "edtTel",
                                                 "edtFax",   "edtPost",    "edtJuso1",    "edtJuso2",     "edtBank",
                                                 "edtOnlineNo", "edtOnlineName", "btnOk"};
        QTest::newRow("new product") << "addProduct" << "FrmSangpumInput" << "edtComCode"
                                     << QStringList{"edtBarCode", "edtSangName",  "edtInPay",    "edtDanga", "edtDcRate",
                                                    "edtJaego",   "edtSafeJaego", "cbPrnstatus", "btnOk"};
        QTest::newRow("scanned product") << "scan" << "FrmSangpumInput" << "edtComCode"
                                         << QStringList{"edtBarCode", "edtSangName", "edtInPay",     "edtDanga",
                                                        "edtDcRate",  "edtJaego",    "edtSafeJaego", "btnOk"};
        QTest::newRow("gift") << "addGift" << "FrmSaunpumInput" << "edtSaunCode"
                              << QStringList{"edtSaunName", "edtPoint", "btnOk"};
    }
    void enterRunsThroughEachEntryDialog()
    {
        QFETCH(QString, opener);
        QFETCH(QString, dialog);
        QFETCH(QString, first);
        QFETCH(QStringList, walk);
        const QString table = dialog == "FrmCompanyInput" ? "Company" : dialog == "FrmSaunpumInput" ? "Saunpum" : "Sangpum";
        const qlonglong rows = f_->count(table);
        TFrmCompany companies;
        TFrmSangpum products;
        TFrmSaunpum gifts;
        QStringList seen;
        bool stayedOpen = false;
        whenModal(dialog, [&](QWidget* w) {
            test::clickInto(w, first.toLatin1().constData());
            seen = test::enterWalk(w);
            stayedOpen = w->isVisible();
            test::esc(w);
        });
        if (opener == "addCompany") {
            companies.show();
            companies.addCompany();
        } else if (opener == "addProduct") {
            products.show();
            products.addProduct();
        } else if (opener == "scan") {
            products.show();
            auto* grid = child<DbGrid>(&products, "DBGrid1");
            grid->setFocus();
            QTest::keyClicks(grid, "4006381333931");
            QTest::keyClick(grid, Qt::Key_Return);
        } else {
            gifts.show();
            gifts.addGift();
        }
        QCOMPARE(seen, walk);
        QVERIFY(stayedOpen);
        QCOMPARE(f_->count(table), rows);
        QVERIFY(messages_->texts.isEmpty());
    }

    // The gift dialog end to end by keys: a name typed in Hangul, Enter to the end and on "확인".
    void giftByKeysAlone()
    {
        TFrmSaunpum screen;
        screen.show();
        whenModal("FrmSaunpumInput", [](QWidget* w) {
            QCOMPARE(test::focusName(w), QStringLiteral("edtSaunCode"));
            test::enter(w);
            test::typeText(w, QStringLiteral("텀블러"));
            test::enter(w);
            test::typeText(w, "2500");
            QCOMPARE(test::enterWalk(w), QStringList{"btnOk"});
            test::enter(w);
        });
        screen.addGift();
        QCOMPARE(store::scalar(f_->db(), "SELECT SaunName FROM Saunpum").toString(), QStringLiteral("텀블러"));
        QCOMPARE(store::scalar(f_->db(), "SELECT Point FROM Saunpum").toDouble(), 2500.0);
    }

    void giftCodesCountOnFromTheHighest()
    {
        f_->sql("INSERT INTO Saunpum (SaunCode, SaunName, Point) VALUES ('000009', '우산', 3000)");
        Dm->DbSaunpum->refresh();
        TFrmSaunpum screen;
        screen.show();
        whenModal("FrmSaunpumInput", [](QWidget* w) {
            QCOMPARE(child<QLineEdit>(w, "edtSaunCode")->text(), QString("000010"));
            QVERIFY(child<QLineEdit>(w, "edtSaunCode")->isReadOnly());
            child<QLineEdit>(w, "edtSaunName")->setText("텀블러");
            child<QLineEdit>(w, "edtPoint")->setText("5,000");
            child<QPushButton>(w, "btnOk")->click();
        });
        screen.addGift();
        QCOMPARE(store::scalar(f_->db(), "SELECT Point FROM Saunpum WHERE SaunCode = '000010'").toDouble(), 5000.0);
        whenModal("FrmSaunpumInput", [](QWidget* w) { child<QPushButton>(w, "btnCancel")->click(); });
        screen.addGift();
        QCOMPARE(f_->count("Saunpum"), 2);
    }
};

KELDA_QTEST_MAIN(TestProductScreens)
#include "tst_product_screens.moc"
