#include "app/ui/frm_about.h"
#include "app/ui/frm_setup.h"
#include "app/ui/frm_user.h"
#include "customers/ui/customer_screens.h"
#include "maintenance/ui/maintenance_screens.h"
#include "sales/ui/sales_screens.h"
#include "staff/ui/frm_damdang.h"
#include "staff/ui/frm_login.h"
#include "stock/ui/stock_screens.h"
#include "store/dm.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerAllScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerScreen(QStringLiteral("menuAbout"), [](QWidget* owner) {
        TFrmAbout dlg(owner);
        dlg.exec();
    });
    registerScreen(QStringLiteral("login"), showLogin);
    registerScreen(QStringLiteral("menuLogoff"), showLogin);
    registerScreen(QStringLiteral("menuDamdang"), [](QWidget* owner) {
        TFrmDamdang dlg(owner);
        dlg.exec();
    });
    registerScreen(QStringLiteral("menuUser"), [](QWidget* owner) {
        TFrmUser dlg(owner);
        dlg.exec();
        Dm->DbUser->cancel(); // closed without "적용": nothing is kept
    });
    registerScreen(QStringLiteral("menuSetup"), [](QWidget* owner) {
        TFrmSetup dlg(owner);
        dlg.exec();
        Dm->DbSetUp->cancel(); // what "적용" did not post is dropped
    });
    registerStockScreens();
    registerCustomerScreens();
    registerSalesScreens();
    registerMaintenanceScreens();

    // Named by the menu and by other screens, not built yet: asking for one says so.
    registerScreensToCome({
        QStringLiteral("menuAccount"),     // cash book
        QStringLiteral("menuSchecdule"),   // schedule calendar
        QStringLiteral("menuReport1"),     // registration analysis
        QStringLiteral("menuReport2"),     // settlement analysis
        QStringLiteral("menuUtilDown"),    // utility download
        QStringLiteral("menuZipcodeDown"), // postal-code download
        QStringLiteral("helpDownload"),    // help file download
        QStringLiteral("oneCustomerSms"),  // text message to one customer
    });
    // Opened by the program itself: the shop is told what it would have got.
    registerScreenToCome(QStringLiteral("autoUpdate"),
                         QStringLiteral("새 버전 확인(자동 업데이트)은 준비 중인 기능입니다.\r\r"
                                        "\"기초설정\"의 \"온라인 버전 확인후 자동업데이트 실행\"을 끄면 "
                                        "이 안내가 나오지 않습니다."));
}

} // namespace kelda::ui
