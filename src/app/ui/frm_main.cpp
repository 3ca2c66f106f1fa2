#include "app/ui/frm_main.h"

#include "app/frame.h"
#include "downloads/ui/frm_download.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "staff/session.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "store/table_cursor.h"
#include "text/clock.h"
#include "widgets/messages.h"
#include "widgets/screens.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMovie>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

namespace kelda::ui {
namespace {

struct MenuItem {
    const char* name;
    const char* caption;
};

struct Menu {
    const char* name;
    const char* caption;
    QList<MenuItem> items;
};

const QList<Menu>& menus()
{
    static const QList<Menu> m = {
        {"menuManage", "관  리",
         {{"menuImport", "상품 입고"}, {"menuSales", "상품 판매"}, {"menuAccount", "금전 출납"},
          {"menuSchecdule", "일정 관리"}, {"menuLogoff", "사용자 변경"}, {"menuQuit", "종료"}}},
        {"menuBasic", " 기초 항목",
         {{"menuCompany", "입고처 등록"}, {"menuSangpum", "상품 등록"}, {"menuSaunpum", "사은품 등록"},
          {"menuDamdang", "담당자 등록"}, {"menuZipcode", "우편번호 등록"}, {"menuUser", "사용자 정보"},
          {"menuSetup", "기초 설정"}}},
        {"menuData", "자료관리",
         {{"menuBackup", "자료 백업"}, {"menuDataRebuild", "자료 정리"}, {"menuEventDay", "금년 생일/기념 정리"},
          {"menuRestore", "자료 복구"}, {"menuDataImport", "자료 가져오기"}}},
        {"menuAnalysis", "분  석", {{"menuReport1", "등록 분석"}, {"menuReport2", "결산 분석"}}},
        {"menuHelpRoot", "도움말",
         {{"menuAbout", "About"}, {"menuHelp", "도움말"}, {"menuUpdate", "프로그램 업데이트"},
          {"menuUtilDown", "유틸리티 다운로드"}, {"menuZipcodeDown", "우편번호 다운로드"}}},
    };
    return m;
}

constexpr int kPanelWidths[7] = {100, 100, 60, 150, 200, 200, 50};

} // namespace

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    resize(798, 598);
    setWindowIcon(QIcon(QStringLiteral(":/images/splash.jpg")));

    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("Image1"));
    image_->setScaledContents(true);
    image_->setPixmap(QPixmap(QStringLiteral(":/images/main.jpg")));
    image_->setMinimumSize(1, 1);
    setCentralWidget(image_);

    for (int i = 1; i <= 3; ++i) {
        auto* banner = new QLabel(image_);
        banner->setObjectName(QStringLiteral("banner%1").arg(i));
        banner->setFixedSize(100, 45);
        banner->setCursor(Qt::PointingHandCursor);
        auto* movie = new QMovie(QStringLiteral(":/images/banner%1.gif").arg(i), QByteArray(), banner);
        banner->setMovie(movie);
        banner->setEnabled(false);
        banner->hide();
        banner->installEventFilter(this);
        banners_.append(banner);
    }

    buildMenu();
    buildStatusBar();
    // The caption is the shop's trade name, as "사용자 정보" stores it.
    if (Dm)
        connect(Dm->DbUser, &TableCursor::afterPost, this, [this] {
            if (activated_)
                showShopName();
        });

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    // The update question is asked once. The check runs in the background and looks the host
    // name up there: a machine without a network address checks nothing, and the window never
    // waits for it.
    IniFile ini(homeFile(QStringLiteral("Kelda.ini")));
    const bool wanted = AutoUpdateWanted(ini, [this] {
        return AskYesNo(this, QStringLiteral("프로그램 실행시 새로운 버전을\r\n확인하시겠습니까?"));
    });
    if (wanted)
        openScreenOrSay(QStringLiteral("autoUpdate"), this);
}

void TFrmMain::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const Menu& m : menus()) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        for (const MenuItem& item : m.items) {
            QAction* action = menu->addAction(QString::fromUtf8(item.caption));
            const QString name = QString::fromLatin1(item.name);
            action->setObjectName(name);
            connect(action, &QAction::triggered, this, [this, name] { openItem(name); });
        }
    }
}

void TFrmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < 7; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("panel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        // Panel 6 holds the data directory: at least its width, more when the window allows.
        if (i == 6)
            panel->setMinimumWidth(kPanelWidths[i]);
        else
            panel->setFixedWidth(kPanelWidths[i]);
        if (i == 0 || i == 2)
            panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bar->addWidget(panel, i == 6 ? 1 : 0);
        panels_.append(panel);
    }
    panels_[0]->setText(QStringLiteral("사용자"));
    panels_[2]->setText(QStringLiteral("사용권한"));
}

QString TFrmMain::panelText(int panel) const
{
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

QAction* TFrmMain::menuItem(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

bool TFrmMain::bannersShown() const
{
    for (QLabel* b : banners_)
        if (!b->isVisibleTo(const_cast<TFrmMain*>(this)) || !b->isEnabled())
            return false;
    return true;
}

void TFrmMain::ApplyAccessLevel()
{
    panels_[1]->setText(CurrentUserName);
    panels_[3]->setText(CurrentUserLevel);
    const QStringList disabled = DisabledMenuItems(CurrentUserLevel);
    for (const Menu& m : menus())
        for (const MenuItem& item : m.items)
            if (QAction* a = menuItem(QString::fromLatin1(item.name)))
                a->setEnabled(!disabled.contains(a->objectName()));
}

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!activated_)
        QTimer::singleShot(0, this, [this] {
            if (!activated_)
                firstActivation();
        });
}

void TFrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_)
        firstActivation();
}

void TFrmMain::firstActivation()
{
    if (activated_)
        return;
    activated_ = true;
    if (!LoggedIn) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    setWindowState(windowState() | Qt::WindowMaximized);
    const QString pic = homeFile(QStringLiteral("pic/main.jpg"));
    if (QFileInfo::exists(pic)) {
        const QPixmap p(pic);
        if (!p.isNull())
            image_->setPixmap(p);
    }
    showShopName();

    const SalesInfo seller = ReadSalesInfo();
    panels_[4]->setText(seller.Name + QStringLiteral(" Tel:") + seller.Tel);
    panels_[5]->setText(QStringLiteral("프로그램 버전 : ") + ProgramVersionText());
    panels_[6]->setText(QStringLiteral("데이터 경로 : ") + DataDir);
    panels_[6]->setToolTip(DataDir);

    if (seller.Name == QLatin1String("Nurimo")) {
        for (QLabel* b : banners_) {
            b->setEnabled(true);
            b->show();
            b->movie()->start();
        }
        placeBanners();
    }
    ApplyAccessLevel();
}

void TFrmMain::showShopName()
{
    setWindowTitle(Dm && !Dm->DbUser->isEmpty() ? Dm->DbUser->text(QStringLiteral("Sangho")) : QString());
}

void TFrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeBanners();
}

void TFrmMain::placeBanners()
{
    // Anchored to the right edge, side by side at the top.
    int x = image_->width() - 8;
    for (int i = int(banners_.size()) - 1; i >= 0; --i) {
        x -= banners_[i]->width();
        banners_[i]->move(x, 8);
        x -= 6;
    }
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        static const char* pages[] = {"/notice/notice_List3_02.asp", "/notice/notice_List3_04.asp",
                                      "/notice/notice_List3.asp"};
        for (int i = 0; i < banners_.size(); ++i)
            if (watched == banners_[i] && banners_[i]->isEnabled()) {
                QDesktopServices::openUrl(QUrl(BrandSiteAddress() + QString::fromLatin1(pages[i])));
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmMain::openItem(const QString& name)
{
    // The level is checked here as well as by the greyed item: a shortcut or a second path
    // must not open what the level forbids.
    if (!MayUse(CurrentUserLevel, name)) {
        ShowMessage(this, QStringLiteral("사용 권한이 없습니다."));
        return;
    }
    if (name == QLatin1String("menuQuit")) {
        close();
        return;
    }
    if (name == QLatin1String("menuHelp")) {
        showHelp();
        return;
    }
    if (name == QLatin1String("menuUpdate")) {
        startUpdateUtility();
        return;
    }
    try {
        openScreenOrSay(name, this);
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    if (name == QLatin1String("menuLogoff"))
        ApplyAccessLevel();
}

void TFrmMain::showHelp()
{
    const QString help = homeFile(QStringLiteral("kelda.chm"));
    if (QFileInfo::exists(help)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(help));
        return;
    }
    if (AskYesNo(this, QStringLiteral("도움말 파일이 없습니다. \r다운로드 할까요?")))
        openScreenOrSay(QStringLiteral("helpDownload"), this);
}

void TFrmMain::startUpdateUtility()
{
    // The utility under this platform's name, as its download saves it.
    const QString util = homeFile(TFrmDownload::utilityFileName());
    if (QFileInfo::exists(util)) {
        if (QProcess::startDetached(util, {}, programHome())) {
            LoggedIn = false;
            close();
            return;
        }
    }
    if (AskYesNo(this, QStringLiteral("업데이트 유틸리티가 없습니다.\r\r유틸리티를 다운로드 할까요?")))
        openScreenOrSay(QStringLiteral("menuUtilDown"), this);
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    if (LoggedIn && Dm) {
        try {
            BackupReminder(*Dm->DbSetUp, Today(),
                           [this] { openScreenOrSay(QStringLiteral("autoBackup"), this); });
        } catch (const StoreError& e) {
            ShowError(this, e.message());
        }
    }
    event->accept();
}

} // namespace kelda::ui
