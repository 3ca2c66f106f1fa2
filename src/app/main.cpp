// Program entry: one instance per user, the splash, the data store, the data module, the main
// window and the login, then the message loop until the main window closes.
#include "app/ui/frm_main.h"
#include "downloads/program_update.h"
#include "platform/program_home.h"
#include "platform/single_instance.h"
#include "platform/store_lock.h"
#include "staff/session.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "widgets/application.h"
#include "widgets/messages.h"
#include "widgets/screens.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QSplashScreen>

#include <memory>

using namespace kelda;

namespace {

QPixmap splashPicture()
{
    const QString file = homeFile(QStringLiteral("pic/splash.jpg"));
    if (QFileInfo::exists(file)) {
        QPixmap p(file);
        if (!p.isNull())
            return p.scaled(375, 250, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return QPixmap(QStringLiteral(":/images/splash.jpg"));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelda"));
    QApplication::setOrganizationName(QStringLiteral("Kelda"));
    // The menu entry's name, so that the desktop shows the entry's icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("kelda"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kelda")));

    SingleInstance instance(QStringLiteral("Kelda"));
    if (!instance.acquire())
        return 0; // another instance runs: end without a word
#ifdef Q_OS_WIN
    // What an update moved aside while this program file was running.
    downloads::RemoveReplacedFiles(QCoreApplication::applicationDirPath());
#endif

    ui::setUpApplication();

    QSplashScreen splash(splashPicture());
    splash.show();
    app.processEvents();

    try {
        CreateDB();
        WriteVersionInfo();
    } catch (const StartupError& e) {
        splash.hide();
        ui::ShowError(nullptr, e.message());
        return 1;
    }
    // Held shared for the whole run, so that a restore or an import by the tools waits for every
    // program on this data folder to end; while a tool holds it the program does not start.
    StoreLock storeLock(AliasDataPath(QStringLiteral("Kelda")));
    if (!storeLock.tryLock(StoreLock::Mode::Shared)) {
        splash.hide();
        ui::ShowError(nullptr, QStringLiteral("자료를 복구하거나 가져오는 중입니다. 끝난 뒤에 다시 시작하세요."));
        return 1;
    }

    ui::registerAllScreens();
    std::unique_ptr<TDm> dm;
    try {
        dm = std::make_unique<TDm>();
    } catch (const StoreError& e) {
        splash.hide();
        ui::ShowError(nullptr, e.message());
        return 1;
    }

    ui::TFrmMain mainWindow;
    splash.finish(&mainWindow);

    // The login decides; a cancel ends the program at the main window's first activation.
    ui::openScreen(QStringLiteral("login"), &mainWindow);

    mainWindow.show();
    const int rc = app.exec();
    return rc;
}
