// The registration analysis driven as a user drives it: a report chosen, ranges typed into the
// range dialog with Enter, the grid's menu (sort, conditions off, hide and show), the layout
// kept per report, the printout and the file save, and the customers handed to the e-mail,
// message and label screens, whose label sheet is printed to PDF.
#include "analysis/recipients.h"
#include "analysis/ui/frm_analyze.h"
#include "analysis/ui/frm_label_print.h"
#include "dialog_driver.h"
#include "pdf_preview.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "qtest_main.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "text/text_utils.h"
#include "widgets/query_grid.h"
#include "widgets/screens.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::whenModal;

using kelda::test::PdfPreview;

class TestAnalyze : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> f_;
    std::unique_ptr<test::Messages> messages_;
    const QDate today_{2031, 7, 14};

    void addCustomer(const QString& gono, const QString& name, const QString& level, double outpay,
                     const QString& dmyn = "허용", const QString& dmto = "자택")
    {
        f_->sql("INSERT INTO Gomast (Gono, gName, gLevel, Outpay, Dmyn, Dmto, Post1, Juso11, Juso12, Post2, Juso21, "
                "Juso22) VALUES (?, ?, ?, ?, ?, ?, '11111', ?, '집 2', '22222', ?, '회사 2')",
                {gono, name, level, outpay, dmyn, dmto, "집 " + gono, "회사 " + gono});
    }
    static QueryGrid* grid(TFrmAnalyze& s) { return child<QueryGrid>(&s, "DBGrid1"); }
    static QStringList lines(TFrmAnalyze& s)
    {
        QStringList l;
        auto* list = child<QListWidget>(&s, "lstFilter");
        for (int i = 0; i < list->count(); ++i)
            l.append(list->item(i)->text());
        return l;
    }
    static QStringList columnValues(TFrmAnalyze& s, const QString& field)
    {
        QStringList v;
        const int c = Dm->QrAnalyze->model()->record().indexOf(field);
        for (int r = 0; r < grid(s)->model()->rowCount(); ++r)
            v.append(grid(s)->model()->index(r, c).data(Qt::EditRole).toString());
        return v;
    }
    // Puts the grid's cursor on the cell of the field in the given row.
    static void goTo(TFrmAnalyze& s, const QString& field, int row = 0)
    {
        const int c = Dm->QrAnalyze->model()->record().indexOf(field);
        QVERIFY(c >= 0);
        grid(s)->setFocus();
        grid(s)->setCurrentIndex(grid(s)->model()->index(row, c));
    }
    static void chooseReport(TFrmAnalyze& s, int kind)
    {
        auto* list = child<QComboBox>(&s, "cbReport");
        list->setFocus();
        if (list->currentIndex() < 0)
            test::press(&s, Qt::Key_Down);
        while (list->currentIndex() < kind)
            test::press(&s, Qt::Key_Down);
        while (list->currentIndex() > kind)
            test::press(&s, Qt::Key_Up);
        QCOMPARE(list->currentIndex(), kind);
    }
    static void menu(TFrmAnalyze& s, const char* item) { child<QAction>(&s, item)->trigger(); }
    // "조건 지정" on the current cell with the two bounds typed and Enter to "적용".
    void typeRange(TFrmAnalyze& s, const QString& low, const QString& high, const QString& caption = {})
    {
        whenModal("FrmFillter", [=](QWidget* w) {
            if (!caption.isEmpty())
                QCOMPARE(w->windowTitle(), caption);
            QCOMPARE(test::focusName(w), QStringLiteral("edtStart"));
            test::retype(w, "edtStart", low);
            test::enter(w);
            QCOMPARE(test::focusName(w), QStringLiteral("edtEnd"));
            test::typeText(w, high);
            test::enter(w);
            QCOMPARE(test::focusName(w), QStringLiteral("btnOk"));
            test::enter(w);
        });
        menu(s, "mnuFilter");
    }

private slots:
    void init()
    {
        setClock(QDateTime(today_, QTime(14, 5)));
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        registerAllScreens();
        QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
        addCustomer("0001", "김철수", "VIP", 500);
        addCustomer("0002", "김힣", "골드", 5000, "허용", "직장");
        addCustomer("0003", "박영희", "VIP", 50000, "거부");
        addCustomer("0004", "김", "VIP", 70000);
        analysis::ClearHandedRecipients();
    }
    void cleanup()
    {
        test::endDialogs();
        messages_.reset();
        f_.reset();
        setClock(std::nullopt);
    }

    void opensFromTheMenuWithTodayAndNothingToPrint()
    {
        PdfPreview preview;
        whenModal("FrmAnalyze", [&](QWidget* w) {
            auto& s = *static_cast<TFrmAnalyze*>(w);
            QCOMPARE(w->windowTitle(), QStringLiteral("고객 분석"));
            QVERIFY(w->windowState() & Qt::WindowMaximized);
            QCOMPARE(child<QDateEdit>(w, "sDate")->date(), today_);
            QCOMPARE(child<QDateEdit>(w, "eDate")->date(), today_);
            auto* list = child<QComboBox>(w, "cbReport");
            QCOMPARE(list->currentText(), QString());
            QCOMPARE(list->placeholderText(), QStringLiteral("선택하세요"));
            QCOMPARE(list->count(), 8);
            QCOMPARE(list->itemText(6), QStringLiteral("안전 재고 미달 상품"));
            // Nothing to print, save, narrow or sort before a report runs.
            s.printReport();
            menu(s, "mnuFilter");
            menu(s, "mnuAsc");
            QCOMPARE(test::modalsOpenedBy([&] { s.saveReport(); }), QStringList{});
            QCOMPARE(preview.calls, 0);
            test::esc(w);
        });
        QVERIFY(openScreen("menuReport1", nullptr));
        QCOMPARE(messages_->texts, QStringList{});
    }

    void rangesSortAndClearing()
    {
        TFrmAnalyze s;
        s.show();
        chooseReport(s, 0);
        QCOMPARE(child<QLabel>(&s, "lblCount")->text(), QStringLiteral("4"));
        QCOMPARE(grid(s)->model()->headerData(24, Qt::Horizontal).toString(), QStringLiteral("매출합계"));

        // The range dialog starts with the current cell's value; the bounds keep their digits.
        goTo(s, "Outpay", 1);
        typeRange(s, "1,000", "50,000", QStringLiteral("조건지정 [ 매출합계 ]"));
        QCOMPARE(lines(s), QStringList{"매출합계  :  (\"1000 <= 조건 <= 50000\")"});
        QCOMPARE(columnValues(s, "gName"), (QStringList{"김힣", "박영희"}));
        QCOMPARE(child<QLabel>(&s, "lblCount")->text(), QStringLiteral("2"));

        // A second range on the column replaces the first: -1.5 is 15.
        goTo(s, "Outpay");
        typeRange(s, "-1.5", "600");
        QCOMPARE(lines(s), QStringList{"매출합계  :  (\"15 <= 조건 <= 600\")"});
        QCOMPARE(columnValues(s, "gName"), QStringList{"김철수"});

        // Cancelled: nothing changes.
        goTo(s, "gName");
        whenModal("FrmFillter", [](QWidget* w) {
            QCOMPARE(child<QLineEdit>(w, "edtStart")->text(), QStringLiteral("김철수"));
            test::esc(w);
        });
        menu(s, "mnuFilter");
        QCOMPARE(lines(s).size(), 1);

        // Ranges on two columns combine.
        goTo(s, "Outpay");
        typeRange(s, "0", "100,000");
        goTo(s, "gName");
        typeRange(s, QStringLiteral("김"), QStringLiteral("김힣"));
        QCOMPARE(lines(s), (QStringList{"매출합계  :  (\"0 <= 조건 <= 100000\")",
                                        "성명  :  (\"김 <= 조건 <= 김힣\")"}));
        QStringList both = columnValues(s, "gName");
        both.sort();
        QCOMPARE(both, (QStringList{"김", "김철수", "김힣"}));

        goTo(s, "gName");
        menu(s, "mnuDesc");
        QCOMPARE(s.sort().column, QStringLiteral("gName"));
        QCOMPARE(columnValues(s, "gName"), (QStringList{"김힣", "김철수", "김"}));
        QCOMPARE(lines(s).size(), 2); // the conditions stay
        if (const QString keep = qEnvironmentVariable("KELDA_KEEP_PDF"); !keep.isEmpty())
            s.grab().save(QDir(keep).filePath("analyze.png"));

        // "조건 해제" keeps the sort.
        menu(s, "mnuFilterClear");
        QCOMPARE(lines(s), QStringList{});
        QCOMPARE(columnValues(s, "gName"), (QStringList{"박영희", "김힣", "김철수", "김"}));

        // Another report, and back: no conditions, no sort.
        goTo(s, "gName");
        typeRange(s, QStringLiteral("박"), QStringLiteral("박힣"));
        chooseReport(s, 3);
        chooseReport(s, 0);
        QCOMPARE(lines(s), QStringList{});
        QCOMPARE(s.sort().column, QString());
        QCOMPARE(columnValues(s, "Gono"), (QStringList{"0001", "0002", "0003", "0004"}));
        // "검색" clears them too.
        goTo(s, "gName");
        menu(s, "mnuAsc");
        typeRange(s, QStringLiteral("김"), QStringLiteral("김"));
        child<QPushButton>(&s, "btnSearch")->click();
        QCOMPARE(lines(s), QStringList{});
        QCOMPARE(s.sort().column, QString());
        QCOMPARE(messages_->texts, QStringList{});
    }

    void typedTextStaysAValueAndNoDigitFailsUntilCleared()
    {
        addCustomer("0005", "x' OR '1'='1", "VIP", 1);
        TFrmAnalyze s;
        s.show();
        chooseReport(s, 0);
        goTo(s, "gName");
        typeRange(s, "x' OR '1'='1", "x' OR '1'='1");
        QCOMPARE(columnValues(s, "Gono"), QStringList{"0005"});
        goTo(s, "gName");
        typeRange(s, "%", "_;--");
        QCOMPARE(columnValues(s, "Gono"), QStringList{});
        QCOMPARE(f_->count("Gomast"), 5);
        menu(s, "mnuFilterClear");

        goTo(s, "Outpay");
        typeRange(s, "abc", "100");
        QCOMPARE(messages_->texts.size(), 1);
        QCOMPARE(messages_->kinds.last(), MessageKind::Error);
        QVERIFY(messages_->texts.last().contains(QStringLiteral("매출합계")));
        QCOMPARE(lines(s), QStringList{"매출합계  :  (\" <= 조건 <= 100\")"});
        QCOMPARE(child<QLabel>(&s, "lblCount")->text(), QStringLiteral("0"));
        QVERIFY(!Dm->QrAnalyze->isOpen());
        // Nothing can be narrowed while no result is shown; "조건 해제" runs the report again.
        menu(s, "mnuFilterClear");
        QCOMPARE(messages_->texts.size(), 1);
        QCOMPARE(child<QLabel>(&s, "lblCount")->text(), QStringLiteral("5"));
    }

    void hiddenColumnsAndTheLayoutKeptPerReport()
    {
        {
            TFrmAnalyze s;
            s.show();
            chooseReport(s, 0);
            const int name = Dm->QrAnalyze->model()->record().indexOf("gName");
            goTo(s, "gName");
            menu(s, "mnuHide");
            QVERIFY(grid(s)->horizontalHeader()->isSectionHidden(name));
            grid(s)->horizontalHeader()->moveSection(0, 5);
            chooseReport(s, 1); // saves the layout of the customer report
            QVERIFY(!grid(s)->horizontalHeader()->isSectionHidden(name));
            chooseReport(s, 0);
            QVERIFY(grid(s)->horizontalHeader()->isSectionHidden(name));
            QCOMPARE(grid(s)->horizontalHeader()->visualIndex(0), 5);
            menu(s, "mnuShow");
            QVERIFY(!grid(s)->horizontalHeader()->isSectionHidden(name));
            s.reject(); // saves again, nothing hidden
        }
        const IniFile ini(homeFile("Kelda.ini"));
        QVERIFY(ini.hasKey(QStringLiteral("A고객 등록 현황"), "Layout"));
        QVERIFY(ini.hasKey(QStringLiteral("A기간 거래 현황"), "Layout"));
        TFrmAnalyze again;
        again.show();
        chooseReport(again, 0);
        QVERIFY(!grid(again)->horizontalHeader()->isSectionHidden(1));
        QCOMPARE(grid(again)->horizontalHeader()->visualIndex(0), 5);
    }

    void printoutAndSave()
    {
        f_->sql("INSERT INTO Pay (Gjong, Gono, GDate, SumPay) VALUES ('판매', '0001', ?, 12345)",
                {DateText(today_.addDays(-3))});
        TFrmAnalyze s;
        s.show();
        child<QDateEdit>(&s, "sDate")->setDate(QDate(2031, 7, 1));
        chooseReport(s, 1);
        PdfPreview preview;
        child<QPushButton>(&s, "btnPrint")->click();
        QCOMPARE(preview.calls, 1);
        QCOMPARE(preview.title, QStringLiteral("기간 거래 현황[2031-07-01~2031-07-14]"));
        const QString text = preview.text();
        QVERIFY2(text.contains(QStringLiteral("기간거래현황[2031-07-01~2031-07-14]")), qPrintable(text.left(200)));
        QVERIFY(text.contains(QStringLiteral("출력일:2031-07-14")));
        QVERIFY(text.contains(QStringLiteral("Page.1")));
        QVERIFY(text.contains(QStringLiteral("12,345")));

        QTemporaryDir dir;
        QStringList offered;
        const struct {
            QString name, type;
        } saves[] = {
            {QStringLiteral("list"), QStringLiteral("쉼표 구분자 텍스트 파일 (*.csv)")},
            {QStringLiteral("list.CSV"), QStringLiteral("쉼표 구분자 텍스트 파일 (*.csv)")},
            {QStringLiteral("book.xls"), QStringLiteral("엑셀 파일 (*.xlsx)")},
            {QStringLiteral("page"), QStringLiteral("HTML file (*.htm)")},
        };
        for (const auto& save : saves) {
            whenModal("SaveDialog", [&](QWidget* w) {
                auto* dialog = static_cast<QFileDialog*>(w);
                offered = dialog->nameFilters();
                dialog->selectNameFilter(save.type);
                QCOMPARE(dialog->selectedNameFilter(), save.type);
                dialog->setDirectory(dir.path());
                test::clickInto(w, "fileNameEdit");
                test::typeText(w, save.name);
                test::enter(w);
            });
            child<QPushButton>(&s, "btnSave")->click();
        }
        // The analysis's own names of the file types, in Korean.
        QCOMPARE(offered, (QStringList{QStringLiteral("텍스트 파일(*.txt)"), QStringLiteral("쉼표 구분자 텍스트 파일 (*.csv)"),
                                       QStringLiteral("HTML file (*.htm)"), QStringLiteral("서식있는 텍스트 파일 (*.rtf)"),
                                       QStringLiteral("엑셀 파일 (*.xlsx)")}));
        QVERIFY(QFile::exists(dir.filePath("list.csv")));
        QVERIFY(QFile::exists(dir.filePath("list.CSV")));
        QVERIFY(!QFile::exists(dir.filePath("list.CSV.csv")));
        QVERIFY(QFile::exists(dir.filePath("page.htm")));
        // A workbook typed as "book.xls" is written as what it is.
        QVERIFY(!QFile::exists(dir.filePath("book.xls.xlsx")));
        QFile book(dir.filePath("book.xlsx"));
        QVERIFY(book.open(QIODevice::ReadOnly));
        QVERIFY(book.read(2) == "PK");
        QFile saved(dir.filePath("list.csv"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("\xEF\xBB\xBF" "고객번호,구분,거래일"));
    }

    void handOffsGoOnlyWithCustomers()
    {
        TFrmAnalyze s;
        s.show();
        chooseReport(s, 0);
        goTo(s, "gLevel");
        typeRange(s, "VIP", "VIP");
        // The e-mail screen gets the consenting VIP customers (the refusing one never).
        QStringList handed;
        whenModal("FrmEmail", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("이메일 발송"));
            for (const analysis::Recipient& r : analysis::HandedRecipients())
                handed.append(r.gono);
            qobject_cast<QDialog*>(w)->reject();
        });
        menu(s, "mnuEmail");
        QCOMPARE(handed, (QStringList{"0001", "0004"}));
        QVERIFY(messages_->texts.isEmpty());
        // "메세지" opens the Surem screen over the same customers.
        QStringList suremHanded;
        whenModal("FrmDllDownLoad", [&](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        whenModal("FrmSurem", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("문자 전송"));
            for (const analysis::Recipient& r : analysis::HandedRecipients())
                suremHanded.append(r.gono);
            qobject_cast<QDialog*>(w)->reject();
        });
        child<QPushButton>(&s, "btnMessage")->click();
        QCOMPARE(suremHanded, (QStringList{"0001", "0004"}));
        // The Xroshot screen gets the selection too; without its library it
        // first offers the download.
        handed.clear();
        whenModal("FrmDllDownLoad", [&](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        whenModal("FrmXroshot", [&](QWidget* w) {
            for (const analysis::Recipient& r : analysis::HandedRecipients())
                handed.append(r.gono);
            qobject_cast<QDialog*>(w)->reject();
        });
        menu(s, "mnuXroshot");
        QCOMPARE(handed, (QStringList{"0001", "0004"}));
        QVERIFY(messages_->texts.isEmpty());

        // Nobody to send to: no screen opens.
        goTo(s, "gName");
        typeRange(s, QStringLiteral("박"), QStringLiteral("박힣"));
        QCOMPARE(s.conditions().Count(), 2);
        QCOMPARE(grid(s)->model()->rowCount(), 1); // shown, but refuses mail
        QCOMPARE(test::modalsOpenedBy([&] { menu(s, "mnuLabel"); }), QStringList{});
        QCOMPARE(test::modalsOpenedBy([&] { menu(s, "mnuEmail"); }), QStringList{});
        QVERIFY(messages_->texts.isEmpty());
    }

    void labelsFromTheHandOff()
    {
        for (int i = 5; i <= 18; ++i)
            addCustomer(QString::number(i).rightJustified(4, '0'), QStringLiteral("손님%1").arg(i), "실버", i);
        TFrmAnalyze s;
        s.show();
        chooseReport(s, 0);
        PdfPreview preview;
        QList<analysis::LabelRow> first, second;
        whenModal("FrmLabelPrint", [&](QWidget* w) {
            auto& labels = *static_cast<TFrmLabelPrint*>(w);
            QCOMPARE(w->windowTitle(), QStringLiteral("DM 라벨 출력"));
            QCOMPARE(child<QSpinBox>(w, "seBlank")->value(), 0);
            child<QPushButton>(w, "btnPrint")->click();
            QCOMPARE(preview.pages(), 2); // seventeen customers: a page and one label
            first = labels.rows();
            const QString text = preview.text();
            QVERIFY(text.contains(QStringLiteral("손님18님귀하")));
            QVERIFY(text.contains(QStringLiteral("회사0002"))); // the work address chosen
            QVERIFY(!text.contains(QStringLiteral("박영희")));
            // Three blanks first, built anew: not appended to the first labels.
            test::retype(w, "seBlank", "3");
            child<QPushButton>(w, "btnPrint")->click();
            second = labels.rows();
            QCOMPARE(preview.pages(), 2);
            child<QPushButton>(w, "btnClose")->click();
        });
        menu(s, "mnuLabel");
        QCOMPARE(first.size(), 17);
        QCOMPARE(second.size(), 20);
        QCOMPARE(second[2].cardno, QStringLiteral("N"));
        QCOMPARE(second[3].cardno, QStringLiteral("0001"));
        QCOMPARE(second[4].juso1, QStringLiteral("회사 0002"));
        QCOMPARE(preview.calls, 2);
        // Closing lets go of the customer list.
        QVERIFY(!Dm->DmQuery->isOpen());
        QVERIFY(analysis::HandedRecipients().isEmpty());
    }
};

KELDA_QTEST_MAIN(TestAnalyze)
#include "tst_analyze.moc"
