// "자료 가져오기" opened through the screen registry on a real store and driven by keys: the
// source typed and Enter for the preview, Enter on "가져오기", the questions answered.
#include "../fixtures/paradox_fixture.h"

#include "dialog_driver.h"
#include "fixed_clock.h"
#include "import/ui/frm_data_import.h"
#include "qtest_main.h"
#include "staff/session.h"
#include "store/connection.h"
#include "store_fixture.h"
#include "widgets/screens.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using test::child;

namespace {

// Drives the data import screen by simulated keys against a temporary store and checks what ends
// up in the tables, in the report and in the messages. A test writes source tables into a
// temporary folder, queues its answers, and hands both over to importThroughScreen, which opens
// the modal screen and walks it from preview to import. Answers have to be queued before that
// call, because the questions come up while the screen is still running inside openScreen.
// Afterwards the test reads row counts through the fixture and the recorded message texts. The
// last test also calls the screen object directly, without the modal run.
const QDateTime kAt(QDate(2031, 5, 6), QTime(14, 15, 16));

// Does nothing unless the environment names a folder, so ordinary runs write no pictures. The
// result of the save is not checked and cannot fail a test.
void keepPicture(QWidget* screen, const char* name)
{
    const QString folder = qEnvironmentVariable("KELDA_SCREENSHOTS");
    if (!folder.isEmpty())
        screen->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace

class TestImportScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StoreFixture> f_;
    // Recorded message texts, and the queued answers: each pairs some wording of a question with
    // the yes or no to give.
    std::unique_ptr<test::Messages> messages_;
    std::unique_ptr<test::FixedClock> clock_;
    std::unique_ptr<QTemporaryDir> source_;

    qlonglong count(const char* table) { return f_->count(QString::fromLatin1(table)); }

    // Opens the screen, types the source and Enter (the preview), then Enter on "가져오기".
    void importThroughScreen(const QString& source, const std::function<void(QWidget*)>& afterPreview = {},
                             const std::function<void(QWidget*)>& afterImport = {})
    {
        // Set inside the callback, so the check after openScreen proves that the screen really
        // came up and the steps ran, which the return value of openScreen alone would not show.
        bool shown = false;
        // Registered before openScreen, since the callback has to be waiting when the modal screen
        // starts. It captures locals by reference, which works because it runs while this function
        // is still on the stack.
        test::whenModal(QStringLiteral("FrmDataImport"), [&](QWidget* screen) {
            shown = true;
            QCOMPARE(screen->windowTitle(), QStringLiteral("자료 가져오기"));
            // The text is typed at the screen and not at a named field, so the focus has to be on
            // the source edit already.
            QCOMPARE(test::focusName(screen), QStringLiteral("edtSource"));
            test::typeText(screen, source);
            test::enter(screen);
            if (afterPreview)
                afterPreview(screen);
            // The preview must leave the focus on the import button, because the next Enter is
            // meant to press it. An afterPreview step that moves the focus has to bring it back
            // before it returns.
            QCOMPARE(test::focusName(screen), QStringLiteral("btnImport"));
            test::enter(screen);
            if (afterImport)
                afterImport(screen);
            test::esc(screen);
        });
        QVERIFY(openScreen(QStringLiteral("menuDataImport"), nullptr));
        QVERIFY(shown);
    }

private slots:
    void initTestCase() { registerAllScreens(); }
    void init()
    {
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        clock_ = std::make_unique<test::FixedClock>(kAt);
        source_ = std::make_unique<QTemporaryDir>();
        // Login state and user level are globals that outlive a test. One test here leaves the
        // level at Restricted, so both are set anew before every test.
        LoggedIn = true;
        CurrentUserLevel = level::Master;
    }
    void cleanup()
    {
        // Dialogs still open are ended first, while the store they may use exists. The rest is
        // released in the reverse order of init, the store last.
        test::endDialogs();
        source_.reset();
        clock_.reset();
        messages_.reset();
        f_.reset();
    }

    void previewThenImportByKeys()
    {
        test::px::writeAll(source_->path(), test::px::shop());
        importThroughScreen(
            source_->path(),
            [&](QWidget* screen) {
                auto* grid = child<QTableWidget>(screen, "grdTables");
                QCOMPARE(grid->rowCount(), 11);
                QStringList rows;
                // Name and count are joined, for example "Gomast.DB=3", so one lookup checks both
                // and the order of the rows does not matter.
                for (int i = 0; i < grid->rowCount(); ++i)
                    rows << grid->item(i, 0)->text() + u'=' + grid->item(i, 1)->text();
                QVERIFY2(rows.contains(QStringLiteral("Gomast.DB=3")), qPrintable(rows.join(u' ')));
                QVERIFY(rows.contains(QStringLiteral("Sales.DB=4")));
                QVERIFY(child<QPlainTextEdit>(screen, "memReport")->toPlainText().contains(QStringLiteral("레코드 24개")));
            },
            [&](QWidget* screen) {
                auto* grid = child<QTableWidget>(screen, "grdTables");
                for (int i = 0; i < grid->rowCount(); ++i) {
                    auto* bar = qobject_cast<QProgressBar*>(grid->cellWidget(i, 2));
                    QVERIFY(bar);
                    // Each bar is compared with its own maximum, so the check needs no knowledge
                    // of how many records a table has.
                    QCOMPARE(bar->value(), bar->maximum());
                }
                const QString report = child<QPlainTextEdit>(screen, "memReport")->toPlainText();
                QVERIFY2(report.contains(QStringLiteral("이상 없음")), qPrintable(report));
                QVERIFY(report.contains(QStringLiteral("Gomast.DB: 3개")));
                keepPicture(screen, "import_done");
            });
        // The store was empty and the source has no findings, so the closing message is the sole
        // one: no question came before it.
        QCOMPARE(messages_->texts.size(), 1);
        QVERIFY(messages_->texts.last().startsWith(QStringLiteral("가져오기를 마쳤습니다.")));
        QCOMPARE(count("Gomast"), 3);
        QCOMPARE(count("Sales"), 4);
        // The program's own cursors see the imported rows.
        QVERIFY(f_->dm().DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("00005")));
        QCOMPARE(f_->dm().DbGomast->text(QStringLiteral("gName")), QStringLiteral("박똠순"));
    }

    void replacingAStoreWithDataAsksAndBacksItUpFirst()
    {
        test::px::writeAll(source_->path(), test::px::shop());
        // This one existing row is what makes the import ask; the question further down names it
        // as "Gomast.DB 1행".
        f_->sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00100', ?)"), {QStringLiteral("기존고객")});
        messages_->answers = {{QStringLiteral("지금 자료에"), false}};
        importThroughScreen(source_->path());
        // One row is the old customer 00100. An import that went ahead despite the no would have
        // left the three of the source.
        QCOMPARE(count("Gomast"), 1);
        QVERIFY2(messages_->texts.first().startsWith(QStringLiteral("지금 자료에 가져오면 바뀌는 표가 있습니다.\r\rGomast.DB 1행\r\r"
                                                                    "가져오지 않는 표는 그대로 둡니다.")),
                 qPrintable(messages_->texts.first()));

        messages_->answers = {{QStringLiteral("지금 자료에"), true}};
        messages_->texts.clear();
        importThroughScreen(source_->path());
        // Three and not four: the imported table replaces the old rows instead of being added to
        // them.
        QCOMPARE(count("Gomast"), 3);
        const QDir backups(f_->home().file(QStringLiteral("Backup")));
        // One archive after two runs: the refused run made none, the accepted one made its backup.
        QCOMPARE(backups.entryList({QStringLiteral("Auto_*.zip")}, QDir::Files).size(), 1);
    }

    // A source without products into a store with products and a cash book: they stay, and
    // nothing is asked. "모두 바꾸기" empties them, after naming every table with its rows.
    void tablesTheSourceLacksStayUnlessTheWholeStoreIsReplaced()
    {
        test::px::write(source_->path(), test::px::shop()[0]); // Gomast.DB alone
        f_->sql(QStringLiteral("INSERT INTO Sangpum (SangCode, SangName) VALUES ('0000000100', ?)"), {QStringLiteral("기존상품")});
        f_->sql(QStringLiteral("INSERT INTO Account (GDate, GaejungCode, Inpay) VALUES ('2031-05-01', '0001', 1000)"));
        importThroughScreen(source_->path());
        // Gomast is still empty and the two filled tables are not in the source, so no existing
        // row is at stake and no question is asked.
        QCOMPARE(messages_->texts.size(), 1);
        QVERIFY(messages_->texts.last().startsWith(QStringLiteral("가져오기를 마쳤습니다.")));
        QCOMPARE(count("Gomast"), 3);
        QCOMPARE(count("Sangpum"), 1);
        QCOMPARE(count("Account"), 1);
        const QDir backups(f_->home().file(QStringLiteral("Backup")));
        QCOMPARE(backups.entryList({QStringLiteral("Auto_*.zip")}, QDir::Files).size(), 0);

        messages_->texts.clear();
        messages_->answers = {{QStringLiteral("지금 자료에"), true}};
        // The hook ticks the box with the space bar, as a user would, then returns the focus to
        // the import button, where importThroughScreen expects it.
        importThroughScreen(source_->path(), [&](QWidget* screen) {
            auto* whole = child<QCheckBox>(screen, "chkWholeStore");
            whole->setFocus();
            QTest::keyClick(whole, Qt::Key_Space);
            QVERIFY(whole->isChecked());
            child<QPushButton>(screen, "btnImport")->setFocus();
        });
        QCOMPARE(messages_->texts.size(), 2);
        // The counts are those of the store before this run: three customers from the first
        // import, and one product and one cash book row inserted above.
        QCOMPARE(messages_->texts.first(),
                 QStringLiteral("지금 자료에 가져오면 바뀌는 표가 있습니다.\r\rAccount.DB 1행\rGomast.DB 3행\rSangpum.DB 1행\r\r"
                                "모두 바꾸기: 가져오지 않는 표도 비웁니다 (기초 설정, 담당자, 사용자 정보, 우편번호는 그대로 "
                                "둡니다).\r\r지금 자료를 백업한 뒤 가져온 자료로 바꾸시겠습니까?"));
        QCOMPARE(count("Gomast"), 3);
        QCOMPARE(count("Sangpum"), 0);
        QCOMPARE(count("Account"), 0);
        // The settings row outlives the emptying, as the question promised for the basic settings.
        QCOMPARE(count("Setup"), 1);
        QCOMPARE(backups.entryList({QStringLiteral("Auto_*.zip")}, QDir::Files).size(), 1);
    }

    void findingsAreShownAndStopTheImportOnNo()
    {
        QList<test::px::Table> t = test::px::shop();
        // Lowers the counter in the first record of the fourth table to 1 while the highest number
        // in use is 2, which gives the finding "카운터 1, 가장 큰 번호 2".
        t[3].set(0, QStringLiteral("Cnt"), 1);
        test::px::writeAll(source_->path(), t);
        messages_->answers = {{QStringLiteral("점검에서"), false}};
        importThroughScreen(source_->path(), {}, [&](QWidget* screen) {
            const QString report = child<QPlainTextEdit>(screen, "memReport")->toPlainText();
            QVERIFY2(report.contains(QStringLiteral("2026-03-05: 카운터 1, 가장 큰 번호 2")), qPrintable(report));
            QVERIFY2(report.contains(QStringLiteral("자료는 바뀌지 않았습니다")), qPrintable(report));
            keepPicture(screen, "import_findings");
        });
        QCOMPARE(count("Gomast"), 0);
    }

    void aDamagedSourceIsNamedAndNothingIsWritten()
    {
        test::px::writeAll(source_->path(), test::px::shop());
        // The table file stays and its memo file goes, so the import fails on reading a record's
        // memo; the message names the first record of Gomast.DB.
        QFile::remove(QDir(source_->path()).filePath(QStringLiteral("Gomast.MB")));
        f_->sql(QStringLiteral("INSERT INTO Sangpum (SangCode, SangName) VALUES ('0000000100', ?)"), {QStringLiteral("기존상품")});
        // Answered yes, so that the consent is not what stops the import: the failure has to leave
        // the store unchanged by itself.
        messages_->answers = {{QStringLiteral("지금 자료에"), true}};
        importThroughScreen(source_->path());
        QVERIFY2(messages_->texts.last().contains(QStringLiteral("Gomast.DB 1번째 레코드")), qPrintable(messages_->texts.join(u'|')));
        QCOMPARE(count("Gomast"), 0);
        QCOMPARE(count("Sangpum"), 1);
    }

    void onlyTheMasterLevelImports()
    {
        CurrentUserLevel = level::Restricted;
        QCOMPARE(test::modalsOpenedBy([] { openScreen(QStringLiteral("menuDataImport"), nullptr); }), QStringList());
        QCOMPARE(messages_->texts.last(), TFrmDataImport::masterOnlyMessage());

        // A screen left open while the user changed: the operation asks again.
        test::px::writeAll(source_->path(), test::px::shop());
        CurrentUserLevel = level::Master;
        // Built directly and shown without a modal loop, so the test can change the user level
        // between preview and import.
        TFrmDataImport screen;
        screen.show();
        child<QLineEdit>(&screen, "edtSource")->setText(source_->path());
        // The preview has to succeed as Master first; then the refusal below can come from the
        // changed level and not from a missing source.
        QVERIFY(screen.preview());
        CurrentUserLevel = level::Restricted;
        screen.runImport();
        QCOMPARE(messages_->texts.last(), TFrmDataImport::masterOnlyMessage());
        QCOMPARE(count("Gomast"), 0);
    }
};

KELDA_QTEST_MAIN(TestImportScreen)
#include "tst_import_screen.moc"
