// Every screen of the program on a 1366 x 768 display: each registered screen is opened through
// the program's own screen registry (and the dialogs a user opens from the first screens he
// meets: the customer registration, the account list), and each must fit the display with every
// button on it, show its whole caption, and give every grid column the room of its title, on
// every page of its tabs and for every report it offers. The SMS screens load the stand-in
// service libraries from the program home; the update check talks to a server on this machine.
// A screen that does not show, or does not go when closed, fails within seconds.
#include "../downloads/download_test_support.h"
#include "../messaging/surem_standin.h"
#include "../messaging/xroshot_standin.h"
#include "app/frame.h"
#include "dialog_driver.h"
#include "downloads/ui/frm_update.h"
#include "platform/ini_file.h"
#include "staff/session.h"
#include "store/settings.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "widgets/application.h"
#include "widgets/messages.h"
#include "widgets/screens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QSqlQuery>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryFile>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::whenModal;

namespace {

constexpr int kScreenWidth = 1366, kScreenHeight = 768;
// What a window's inside may take of that: the display less a task bar (40 pixels) and the
// window's own title bar (30).
constexpr int kClientWidth = kScreenWidth, kClientHeight = kScreenHeight - 40 - 30;

// How long a screen may take to show, and to be gone once closed; past that it is closed by
// force and the test fails.
constexpr int kOpenTimeoutMs = 10000;

// What a screen is handed by the screen that opens it, where it needs something.
QVariantMap handedTo(const QString& name)
{
    if (name == QLatin1String("oneCustomerSms"))
        return {{"name", QStringLiteral("홍길동")}, {"phone", QStringList{"010", "1234", "5678"}}};
    return {};
}

// The room a header section needs to show its title whole, as the style draws it.
int titleRoom(QHeaderView* header, int section)
{
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = section;
    option.text = header->model()->headerData(section, header->orientation()).toString();
    option.textAlignment = Qt::AlignCenter;
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

QString describe(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"").arg(w->objectName(), w->windowTitle());
}

// Grid columns of the window `w` as shown that are narrower than their titles.
QStringList columnFaults(QWidget* w)
{
    QStringList faults;
    const QString who = describe(w);
    for (QAbstractItemView* view : w->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || view->window() != w)
            continue;
        QHeaderView* header = nullptr;
        if (auto* table = qobject_cast<QTableView*>(view))
            header = table->horizontalHeader();
        else if (auto* tree = qobject_cast<QTreeView*>(view))
            header = tree->header();
        if (!header || !header->isVisible() || !header->model())
            continue;
        for (int s = 0; s < header->count(); ++s) {
            if (header->isSectionHidden(s))
                continue;
            const QString title = header->model()->headerData(s, Qt::Horizontal).toString();
            const int room = titleRoom(header, s);
            if (header->sectionSize(s) < room)
                faults << QStringLiteral("%1: column \"%2\" of %3 is %4 wide, its title needs %5")
                              .arg(who, title, view->objectName())
                              .arg(header->sectionSize(s))
                              .arg(room);
        }
    }
    return faults;
}

// What does not fit in the window `w` as shown: its size (with its frame where the platform
// tells it), buttons out of reach, a caption that the title bar would cut, grid columns
// narrower than their titles on every page of its tabs.
QStringList layoutFaults(QWidget* w)
{
    QStringList faults;
    const QString who = describe(w);
    // A maximised window takes what the display gives; any other is shown at its own size.
    if (!w->isMaximized() && (w->width() > kClientWidth || w->height() > kClientHeight))
        faults << QStringLiteral("%1 is %2x%3").arg(who).arg(w->width()).arg(w->height());
    const QSize framed = w->frameGeometry().size();
    if (!w->isMaximized() && framed != w->size() && (framed.width() > kScreenWidth || framed.height() > kScreenHeight - 40))
        faults << QStringLiteral("%1 is %2x%3 with its frame").arg(who).arg(framed.width()).arg(framed.height());
    const QSize least = w->minimumSize().expandedTo(w->layout() ? w->layout()->minimumSize() : QSize());
    if (least.width() > kClientWidth || least.height() > kClientHeight)
        faults << QStringLiteral("%1 needs at least %2x%3").arg(who).arg(least.width()).arg(least.height());
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->window() != w)
            continue;
        const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
        if (!w->rect().contains(r))
            faults << QStringLiteral("%1: button %2 \"%3\" is out of reach").arg(who, b->objectName(), b->text());
    }
    // The window manager's title bar: the caption in a bold face beside the window's buttons.
    if (!w->isMaximized() && !w->windowTitle().isEmpty()) {
        QFont bold = w->font();
        bold.setBold(true);
        const int caption = QFontMetrics(bold).horizontalAdvance(w->windowTitle()) + kCaptionButtonsWidth;
        if (w->width() < caption)
            faults << QStringLiteral("%1 is %2 wide, its caption needs %3").arg(who).arg(w->width()).arg(caption);
    }
    faults << columnFaults(w);
    // The grids on the other pages of its tabs, each page shown as a user clicks it.
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible() || tabs->window() != w)
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == shown || !tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            faults << columnFaults(w);
        }
        tabs->setCurrentIndex(shown);
        QCoreApplication::processEvents();
    }
    faults.removeDuplicates();
    return faults;
}

// A picture of the window for looking at, where the run asks for them.
void keepPicture(QWidget* w, const QString& name)
{
    const QByteArray dir = qgetenv("KELDA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("layout-%1.png").arg(name)));
}

} // namespace

class TestScreenLayout : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> f_;
    std::unique_ptr<test::Messages> messages_;
    std::unique_ptr<test::XroshotStandIn> xroshot_;
    std::unique_ptr<test::SuremStandIn> surem_;
    QStringList faults_;
    std::unique_ptr<test::DownloadServer> server_;
    std::unique_ptr<test::SigningKey> maker_;

    // The maker's server offers a newer signed program, which comes slowly (its window is still
    // at work when it is checked); gives what the check at start is handed for it.
    QVariantMap offerAnUpdate()
    {
        server_ = std::make_unique<test::DownloadServer>();
        maker_ = std::make_unique<test::SigningKey>();
        test::pointAt(f_->home().path(), *server_, maker_->publicKey);
        const QString program = test::installProgram(f_->home().path());
        maker_->update = "[Update]\nVersion=5\nFiles=kelda\n";
        maker_->serveSigned(*server_, "/upfile/kelda", QByteArray(512 * 1024, 'k'), 5);
        server_->behave("/upfile/kelda", "slow", "100");
        messages_->answers = {{QStringLiteral("새 버전"), true}};
        return {{"program", program}, {"restart", false}, {"checkNetwork", false}};
    }

    // Checks the dialog as it shows, then the dialog its button opens (when given), and closes it.
    void checkAndClose(QWidget* w, const QString& name)
    {
        QCoreApplication::processEvents();
        faults_ << layoutFaults(w);
        keepPicture(w, name);
        // The analysis screen's grid takes its columns from the report chosen: each report is
        // chosen in turn, as a user picks it from the list.
        if (auto* reports = w->findChild<QComboBox*>(QStringLiteral("cbReport"))) {
            for (int i = 0; i < reports->count(); ++i) {
                reports->setCurrentIndex(i);
                QCoreApplication::processEvents();
                const QStringList found = columnFaults(w);
                for (const QString& fault : found)
                    faults_ << reports->itemText(i) + QStringLiteral(": ") + fault;
                if (i == 0)
                    keepPicture(w, name + QStringLiteral("-report"));
            }
        }
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }

private slots:
    void initTestCase()
    {
        registerAllScreens();
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(kScreenWidth, kScreenHeight));
    }

    void init()
    {
        setClock(QDateTime(QDate(2031, 7, 14), QTime(12, 0)));
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        messages_->answer = false;
        IniFile ini = settings::keldaIni();
        WriteAutoUpdate(ini, false);
        LoggedIn = true;
        CurrentUserName = QStringLiteral("한매니저");
        CurrentUserLevel = QStringLiteral("마스터");
        faults_.clear();
        // The SMS screens find their service libraries in the program home, as installed.
        xroshot_ = std::make_unique<test::XroshotStandIn>();
        surem_ = std::make_unique<test::SuremStandIn>(f_->home().path());
        QVERIFY(surem_->ok());
        f_->sql("INSERT INTO Gaejung (GaejungCode, GaejungName, Gubun) VALUES ('0001', '소모품비', '지출')");
    }

    void cleanup()
    {
        test::endDialogs();
        messages_.reset();
        maker_.reset();
        server_.reset();
        surem_.reset();
        xroshot_.reset();
        f_.reset();
        LoggedIn = false;
        CurrentUserName.clear();
        CurrentUserLevel.clear();
        setClock({});
    }

    void everyScreenFits_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : registeredScreenNames())
            QTest::newRow(qPrintable(name)) << name;
    }

    // Each screen the program registers, opened by its name as the menu opens it; every window it
    // shows is checked and closed. One that does not show, or does not go when closed, fails.
    void everyScreenFits()
    {
        QFETCH(QString, name);
        QStringList shown;
        QList<QPointer<QWidget>> seen;
        bool stuck = false;
        QElapsedTimer clock, sinceClose;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (clock.elapsed() > kOpenTimeoutMs) {
                // Closed by force: asked nicely, then agreed to, then hidden, which ends its loop.
                stuck = true;
                messages_->answer = true;
                test::closeModals();
                if (QWidget* left = QApplication::activeModalWidget())
                    left->hide();
                return;
            }
            if (!w || !w->isVisible())
                return;
            if (seen.contains(w)) {
                // One that holds on while it works (a backup) is closed again, as a user would
                // press Esc once more, until it goes or its time is up.
                if (sinceClose.elapsed() > 200) {
                    sinceClose.start();
                    if (auto* dialog = qobject_cast<QDialog*>(w))
                        dialog->reject();
                }
                return;
            }
            seen << w;
            shown << w->objectName();
            watch.stop();
            checkAndClose(w, name + (shown.size() > 1 ? QStringLiteral("-%1").arg(shown.size()) : QString()));
            clock.start(); // what it shows next, or its going, gets its own time
            sinceClose.start();
            watch.start();
        });
        clock.start();
        sinceClose.start();
        watch.start();
        if (name == QLatin1String("autoUpdate")) {
            // The update check asks the maker's server in the background and shows its window
            // only when a newer version is offered: a server on this machine offers one.
            QWidget owner;
            QVERIFY(openScreen(name, &owner, offerAnUpdate()));
            QTRY_VERIFY_WITH_TIMEOUT(owner.findChildren<UpdateCheck*>().isEmpty(), kOpenTimeoutMs * 2);
        } else {
            QVERIFY(openScreen(name, nullptr, handedTo(name)));
        }
        watch.stop();
        QVERIFY2(!stuck, qPrintable(QStringLiteral("%1 (%2) did not close").arg(name, shown.join(u','))));
        QVERIFY2(!shown.isEmpty(), qPrintable(name + QStringLiteral(" showed nothing")));
        // Where a screen opened another window of its own before it showed (a download of what
        // it needs), the test prepared it badly; the first window must be the screen itself.
        QVERIFY2(shown.size() == 1, qPrintable(QStringLiteral("%1 showed %2").arg(name, shown.join(u','))));
        QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(u'\n')));
    }

    // "신규" on the sales screen: the name box titled "신규고객등록", then the customer dialog.
    void customerRegistrationFits()
    {
        bool boxShown = false, dialogShown = false;
        whenModal("FrmSales", [&](QWidget* sales) {
            whenModal("InputBox", [&](QWidget* box) {
                boxShown = true;
                QCoreApplication::processEvents();
                QCOMPARE(box->windowTitle(), QStringLiteral("신규고객등록"));
                faults_ << layoutFaults(box);
                keepPicture(box, "InputBox");
                whenModal("FrmGoInput", [&](QWidget* d) {
                    dialogShown = true;
                    checkAndClose(d, "FrmGoInput");
                });
                test::typeText(box, QStringLiteral("홍길동"));
                test::enter(box);
            });
            QTest::mouseClick(child<QWidget>(sales, "btnInsert"), Qt::LeftButton);
            checkAndClose(sales, "FrmSales");
        });
        QVERIFY(openScreen("menuSales", nullptr));
        test::endDialogs();
        QVERIFY(boxShown);
        QVERIFY(dialogShown);
        QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(u'\n')));
    }

    // "계정" in the cash book: the account list with its first column "계정코드".
    void accountListFits()
    {
        bool shown = false;
        whenModal("FrmAccount", [&](QWidget* book) {
            whenModal("FrmGaejung", [&](QWidget* list) {
                shown = true;
                auto* grid = child<QTableView>(list, "DBGrid1");
                QCOMPARE(grid->model()->headerData(grid->horizontalHeader()->logicalIndex(0), Qt::Horizontal).toString(),
                         QStringLiteral("계정코드"));
                checkAndClose(list, "FrmGaejung");
            });
            QTest::mouseClick(child<QWidget>(book, "btnGaejung"), Qt::LeftButton);
            checkAndClose(book, "FrmAccount");
        });
        QVERIFY(openScreen("menuAccount", nullptr));
        test::endDialogs();
        QVERIFY(shown);
        QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(u'\n')));
    }
};

// The offscreen display is made 1366 x 768 (at 96 dpi, as the program's own runs); under a real
// display (xvfb-run -s "-screen 0 1366x768x24") that display is used.
int main(int argc, char** argv)
{
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/kelda-screen-XXXXXX.json"));
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        if (!config.open())
            return 2;
        config.write(QStringLiteral("{\"screens\": [{\"name\": \"kelda\", \"x\": 0, \"y\": 0, \"width\": %1, "
                                    "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                         .arg(kScreenWidth)
                         .arg(kScreenHeight)
                         .toUtf8());
        config.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    kelda::ui::setUpApplication();
    TestScreenLayout tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_screen_layout.moc"
