// The main window driven as a user would: menus, status panels, access levels, banners,
// pictures and the backup reminder at close.
#include "app/frame.h"
#include "app/ui/frm_main.h"
#include "downloads/ui/frm_download.h"
#include "downloads/ui/frm_update.h"
#include "dialog_driver.h"
#include "fixed_clock.h"
#include "platform/ini_file.h"
#include "qtest_main.h"
#include "staff/session.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "temp_home.h"
#include "text/text_utils.h"
#include "type_text.h"
#include "widgets/messages.h"
#include "widgets/screens.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<TDm> dm_;
    QStringList messages_;
    int confirmations_ = 0;
    bool answer_ = false;

    void login(const QString& name, const QString& lvl)
    {
        LoggedIn = true;
        CurrentUserName = name;
        CurrentUserLevel = lvl;
    }

private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        messages_.clear();
        confirmations_ = 0;
        setMessageHandler([this](MessageKind kind, const QString& text) {
            messages_.append(text);
            if (kind == MessageKind::Confirmation)
                ++confirmations_;
            return answer_;
        });
        answer_ = false;
        CreateDB();
        dm_ = std::make_unique<TDm>();
        login(level::Master, level::Master);
    }

    void initTestCase() { registerAllScreens(); }

    void cleanup()
    {
        test::endDialogs();
        setMessageHandler({});
        dm_.reset();
        home_.reset();
        LoggedIn = false;
    }

    void menusCarryEveryItem()
    {
        TFrmMain w;
        const QList<QPair<QString, QStringList>> expected = {
            {"관  리", {"상품 입고", "상품 판매", "금전 출납", "일정 관리", "사용자 변경", "종료"}},
            {" 기초 항목", {"입고처 등록", "상품 등록", "사은품 등록", "담당자 등록", "우편번호 등록", "사용자 정보", "기초 설정"}},
            {"자료관리", {"자료 백업", "자료 정리", "금년 생일/기념 정리", "자료 복구", "자료 가져오기"}},
            {"분  석", {"등록 분석", "결산 분석"}},
            {"도움말", {"About", "도움말", "프로그램 업데이트", "유틸리티 다운로드", "우편번호 다운로드"}},
        };
        const QList<QAction*> tops = w.menuBar()->actions();
        QCOMPARE(tops.size(), expected.size());
        for (int i = 0; i < tops.size(); ++i) {
            QCOMPARE(tops[i]->text(), expected[i].first);
            QStringList captions;
            for (QAction* a : tops[i]->menu()->actions())
                captions.append(a->text());
            QCOMPARE(captions, expected[i].second);
        }
        for (const char* name : {"menuImport", "menuSales", "menuSchecdule", "menuLogoff", "menuSetup",
                                 "menuEventDay", "menuReport2", "menuZipcodeDown"})
            QVERIFY2(w.menuItem(QString::fromLatin1(name)), name);
    }

    void updateQuestionIsAskedOnceAndStored()
    {
        { TFrmMain w; }
        QCOMPARE(confirmations_, 1);
        QVERIFY(messages_.first().contains(QStringLiteral("새로운 버전을")));
        QCOMPARE(IniFile(home_->file("Kelda.ini")).readInteger("UPDATE", "AUTO", -1), 0);
        { TFrmMain w; }
        QCOMPARE(confirmations_, 1);
    }

    // What the program opens by itself are real screens: the backup at close, and the update
    // check at start.
    void screensTheProgramOpensByItselfAreReal()
    {
        QVERIFY(hasScreen("autoBackup") && !isScreenToCome("autoBackup"));
        // At start with the check wanted, the check runs beside the window: the window is there
        // before any answer, nothing is said, and closing it ends the check.
        QVERIFY(hasScreen("autoUpdate") && !isScreenToCome("autoUpdate"));
        IniFile ini(home_->file("Kelda.ini"));
        WriteAutoUpdate(ini, true);
        messages_.clear();
        {
            TFrmMain w;
            QCOMPARE(w.findChildren<UpdateCheck*>().size(), 1);
            QVERIFY(messages_.isEmpty());
        }
        // Without the wish no check starts.
        WriteAutoUpdate(ini, false);
        TFrmMain w;
        QVERIFY(w.findChildren<UpdateCheck*>().isEmpty());
    }

    void statusPanelsAndCaptionAfterFirstActivation()
    {
        TFrmMain w;
        w.firstActivation();
        QCOMPARE(w.panelText(0), QStringLiteral("사용자"));
        QCOMPARE(w.panelText(1), level::Master);
        QCOMPARE(w.panelText(2), QStringLiteral("사용권한"));
        QCOMPARE(w.panelText(3), level::Master);
        QVERIFY(w.panelText(4).startsWith(QStringLiteral("타빅시스템 Tel:")));
        QCOMPARE(w.panelText(5), QStringLiteral("프로그램 버전 : ") + ProgramVersionText());
        QCOMPARE(w.panelText(6), QStringLiteral("데이터 경로 : ") + DataDir);
        QCOMPARE(w.windowTitle(), QString());
        QVERIFY(!w.bannersShown());

        dm_->DbUser->append();
        dm_->DbUser->setValue("Sangho", QStringLiteral("행복마트"));
        dm_->DbUser->post();
        TFrmMain w2;
        w2.firstActivation();
        QCOMPARE(w2.windowTitle(), QStringLiteral("행복마트"));
    }

    void levelsGreyTheirItems_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("greyed");
        QTest::newRow("master") << level::Master << 0;
        // The import of older data is the master's alone, on top of the items the levels lose.
        QTest::newRow("restricted") << level::Restricted << 8;
        QTest::newRow("denied") << level::Denied << 17;
    }

    void levelsGreyTheirItems()
    {
        QFETCH(QString, level);
        QFETCH(int, greyed);
        login(QStringLiteral("김직원"), level);
        TFrmMain w;
        w.firstActivation();
        int disabled = 0;
        for (QAction* a : w.findChildren<QAction*>())
            if (a->objectName().startsWith("menu") && !a->menu() && !a->isEnabled())
                ++disabled;
        QCOMPARE(disabled, greyed);
        QCOMPARE(w.panelText(1), QStringLiteral("김직원"));
        QCOMPARE(w.panelText(3), level);
        for (const char* always : {"menuBackup", "menuDataRebuild", "menuLogoff", "menuQuit"})
            QVERIFY2(w.menuItem(QString::fromLatin1(always))->isEnabled(), always);
        if (level == level::Restricted)
            for (const char* item : {"menuImport", "menuAccount", "menuCompany", "menuSetup", "menuRestore",
                                     "menuReport1", "menuReport2"})
                QVERIFY2(!w.menuItem(QString::fromLatin1(item))->isEnabled(), item);
    }

    void forbiddenScreenStaysClosedEvenWhenItsItemIsTriggered()
    {
        login(QStringLiteral("김직원"), level::Restricted);
        TFrmMain w;
        w.firstActivation();
        QAction* item = w.menuItem("menuImport");
        item->setEnabled(true); // a second path that skips the greyed item
        QCOMPARE(test::modalsOpenedBy([item] { item->trigger(); }), QStringList());
        QCOMPARE(messages_.last(), QStringLiteral("사용 권한이 없습니다."));
        login(level::Master, level::Master);
        QString caption;
        test::whenModal("FrmSangInOut", [&](QWidget* screen) {
            caption = screen->windowTitle();
            test::esc(screen);
        });
        item->trigger();
        QCOMPARE(caption, QStringLiteral("상품 입고 반품"));
    }

    // Every item of the main menu opens its screen, or is on the program's list of screens
    // still to come and says so; none opens nothing silently.
    void everyMenuItemOpensItsScreenOrSaysItIsToCome()
    {
        const QHash<QString, QString> captions = {
            {"menuImport", "상품 입고 반품"}, {"menuSales", "상품 판매"},       {"menuLogoff", "로그인"},
            {"menuCompany", "입고처 등록"},   {"menuSangpum", "상품 등록"},     {"menuSaunpum", "사은품 등록"},
            {"menuDamdang", "담당자 관리"},   {"menuZipcode", "우편번호 "},     {"menuUser", "사용자 정보"},
            {"menuSetup", "기초설정"},        {"menuEventDay", "금년 생일 정리"}, {"menuAbout", "프로그램 정보"},
            {"menuSchecdule", "일정관리"},
            {"menuReport2", "결산 분석"},
            {"menuAccount", "금전출납부"},
            {"menuReport1", "고객 분석"},
            {"menuUtilDown", "유틸리티 다운로드"}, {"menuZipcodeDown", "우편번호 다운로드"},
            {"menuBackup", "자료저장"},       {"menuRestore", "자료 복구"},     {"menuDataRebuild", "데이터 정리"},
            {"menuDataImport", "자료 가져오기"}};
        // Without the help file or the utility, the item asks and opens the download on "yes".
        const QHash<QString, QString> offered = {{"menuHelp", "도움말 다운로드"}, {"menuUpdate", "유틸리티 다운로드"}};
        const QString toCome = QStringLiteral("준비 중인 기능입니다.");
        answer_ = true; // "download it?" after "도움말" and "프로그램 업데이트"
        TFrmMain w;
        w.show();
        w.firstActivation();
        QStringList items, opened, said;
        for (QAction* top : w.menuBar()->actions()) {
            for (QAction* item : top->menu()->actions()) {
                const QString name = item->objectName();
                if (name == "menuQuit")
                    continue; // below, last
                items << name;
                messages_.clear();
                if (offered.contains(name)) {
                    QString caption;
                    test::whenModal(QString(), [&](QWidget* screen) {
                        caption = screen->windowTitle();
                        test::esc(screen);
                    });
                    item->trigger();
                    QCOMPARE(caption, offered.value(name));
                    QCOMPARE(messages_.size(), 1);
                    opened << name;
                } else if (captions.contains(name)) {
                    QVERIFY2(hasScreen(name) && !isScreenToCome(name), qPrintable(name));
                    QString caption;
                    test::whenModal(QString(), [&](QWidget* screen) {
                        caption = screen->windowTitle();
                        test::esc(screen);
                    });
                    item->trigger();
                    QCOMPARE(caption, captions.value(name));
                    opened << name;
                } else {
                    QCOMPARE(test::modalsOpenedBy([item] { item->trigger(); }), QStringList());
                    QVERIFY2(!messages_.isEmpty() && messages_.last() == toCome, qPrintable(name + ": " + messages_.join('|')));
                    said << name;
                }
            }
        }
        // What says so is on the list (directly, or through the download it offers).
        for (const QString& name : said)
            QVERIFY2(isScreenToCome(name), qPrintable(name));
        QCOMPARE(opened.size(), captions.size() + offered.size());
        QCOMPARE(items.size() + 1, 25);
        for (const char* name : {"helpDownload", "menuUtilDown"})
            QVERIFY2(hasScreen(name) && !isScreenToCome(name), name);

        // "종료" closes the window.
        w.menuItem("menuQuit")->trigger();
        QVERIFY(!w.isVisible());
    }

    // With the utility beside the program, "프로그램 업데이트" starts it there and ends the program
    // without the backup reminder.
    void updateStartsTheUtilityAndEnds()
    {
        const QString util = home_->file(TFrmDownload::utilityFileName());
        QFile f(util);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho started > \"$PWD/utility-ran\"\n");
        f.close();
        QFile::setPermissions(util, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TFrmMain w;
        w.show();
        w.firstActivation();
        messages_.clear();
        w.menuItem("menuUpdate")->trigger();
        QVERIFY(!w.isVisible());
        QVERIFY(!LoggedIn);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home_->file("utility-ran")), 20000);
    }

    void bannersOnlyForNurimo()
    {
        QFile f(home_->file("SaleInfo.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[SalesInfo]\r\nName=Nurimo\r\nTel=031-111-2222\r\n");
        f.close();
        TFrmMain w;
        w.show();
        w.firstActivation();
        QVERIFY(w.bannersShown());
        QCOMPARE(w.panelText(4), QStringLiteral("Nurimo Tel:031-111-2222"));
        w.hide();
    }

    void pictureBesideTheProgramReplacesTheBuiltInOne()
    {
        TFrmMain builtIn;
        builtIn.firstActivation();
        const QSize builtInSize = builtIn.findChild<QLabel*>("Image1")->pixmap().size();
        QVERIFY(builtInSize.width() > 100);

        QDir().mkpath(home_->file("pic"));
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(home_->file("pic/main.jpg")));
        TFrmMain w;
        w.firstActivation();
        QCOMPARE(w.findChild<QLabel*>("Image1")->pixmap().size(), QSize(64, 48));
    }

    // When due, closing runs the automatic backup (and notes the date): an archive lands in the
    // backup folder without a question.
    void closeOffersTheBackupWhenDue()
    {
        test::FixedClock clock(QDateTime(QDate(2031, 7, 14), QTime(18, 30, 5)));
        registerAllScreens();
        dm_->DbSetUp->edit();
        dm_->DbSetUp->setValue("BackupDate", DateText(QDate(2031, 7, 14).addDays(-3)));
        dm_->DbSetUp->post();
        QString status;
        {
            TFrmMain w;
            w.show();
            w.firstActivation();
            messages_.clear();
            test::whenModal("FrmAutoBackup", [&](QWidget* dlg) {
                auto* end = test::child<QPushButton>(dlg, "btnEnd");
                QTRY_VERIFY(end->isVisible());
                status = test::child<QLabel>(dlg, "StatusBar1")->text();
                test::enter(dlg); // "종료"
            });
            w.close();
        }
        QVERIFY(messages_.isEmpty()); // BackupChk 0: every close, no question asked
        QCOMPARE(status, QStringLiteral(" 1 개의 파일을 압축하였습니다."));
        QVERIFY(QFileInfo::exists(home_->file("Backup/310714_183005.zip")));
        QCOMPARE(dm_->DbSetUp->text("BackupDate"), DateText(QDate(2031, 7, 14)));

        LoggedIn = false; // a cancelled "사용자 변경" skips the reminder
        dm_->DbSetUp->edit();
        dm_->DbSetUp->setValue("BackupDate", DateText(QDate(2031, 7, 14).addDays(-3)));
        dm_->DbSetUp->post();
        {
            TFrmMain w;
            messages_.clear();
            QCOMPARE(test::modalsOpenedBy([&] { w.close(); }), QStringList());
        }
        QVERIFY(messages_.isEmpty());
        QCOMPARE(QDir(home_->file("Backup")).entryList(QDir::Files).size(), 1);
    }

    // After a restore whose data does not reopen the data module stays disconnected: a screen
    // opened through the registry then says what is wrong in a message box and stays closed,
    // and the program goes on; once the store is back the screen opens.
    void aScreenOverAStoreThatIsNotOpenSaysSoAndTheProgramGoesOn()
    {
        dm_->Disconnect();
        QVERIFY(!dm_->isConnected());
        for (const char* name : {"menuSchecdule", "menuSales", "menuAccount", "menuImport", "menuSangpum", "menuCompany",
                                 "menuSaunpum", "menuDamdang", "menuUser", "menuReport1", "menuReport2", "menuEventDay"}) {
            messages_.clear();
            bool opened = false;
            QStringList shown;
            try {
                shown = test::modalsOpenedBy([&] { opened = openScreen(QString::fromLatin1(name), nullptr); });
            } catch (const std::exception& e) {
                QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), QString::fromLocal8Bit(e.what()))));
            }
            QVERIFY2(opened, name);
            // The screen opens on what it can show, or it says why it does not open.
            QVERIFY2(!shown.isEmpty() || messages_.size() == 1,
                     qPrintable(QLatin1String(name) + u' ' + shown.join(u' ') + u'|' + messages_.join(u'|')));
            if (qstrcmp(name, "menuSchecdule") == 0 || qstrcmp(name, "menuSales") == 0) {
                QCOMPARE(shown, QStringList());
                QCOMPARE(messages_.size(), 1);
            }
        }
        dm_->Reconnect();
        messages_.clear();
        QCOMPARE(test::modalsOpenedBy([] { openScreen(QStringLiteral("menuSchecdule"), nullptr); }), QStringList{QStringLiteral("TFrmScedule")});
        QVERIFY(messages_.isEmpty());
    }

    void captionFollowsTheShopNameAtOnce()
    {
        registerAllScreens();
        TFrmMain w;
        w.show();
        w.firstActivation();
        QCOMPARE(w.windowTitle(), QString());
        bool applied = false;
        test::whenModal("FrmUser", [&](QWidget* dlg) {
            auto* name = test::child<QLineEdit>(dlg, "edtSangho");
            name->setFocus();
            test::typeText(name, QStringLiteral("행복마트"));
            QTest::keyClick(name, Qt::Key_Return);
            QCOMPARE(dlg->focusWidget(), test::child<QWidget>(dlg, "edtSaNo"));
            QTest::mouseClick(test::child<QPushButton>(dlg, "btnApply"), Qt::LeftButton);
            QVERIFY(!dlg->isVisible());
            applied = true;
        });
        w.menuItem("menuUser")->trigger();
        QVERIFY(applied);
        QCOMPARE(w.windowTitle(), QStringLiteral("행복마트"));

        // Closed without "적용": the caption stays as stored.
        test::whenModal("FrmUser", [&](QWidget* dlg) {
            auto* name = test::child<QLineEdit>(dlg, "edtSangho");
            name->setFocus();
            name->selectAll();
            test::typeText(name, QStringLiteral("다른가게"));
            QTest::keyClick(name, Qt::Key_Escape);
            QVERIFY(!dlg->isVisible());
        });
        w.menuItem("menuUser")->trigger();
        QCOMPARE(w.windowTitle(), QStringLiteral("행복마트"));
        w.hide();
    }

    void cancelledLoginClosesAtFirstActivation()
    {
        LoggedIn = false;
        TFrmMain w;
        w.show();
        QVERIFY(w.isVisible());
        w.firstActivation();
        QTRY_VERIFY(!w.isVisible());
    }
};

KELDA_QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
