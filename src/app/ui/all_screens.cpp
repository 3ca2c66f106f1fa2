#include "analysis/ui/analysis_screens.h"
#include "analysis/ui/settlement_screens.h"
#include "app/ui/frm_about.h"
#include "app/ui/frm_setup.h"
#include "app/ui/frm_user.h"
#include "calendar/ui/calendar_screens.h"
#include "cashbook/ui/cashbook_screens.h"
#include "customers/ui/customer_screens.h"
#include "downloads/ui/downloads_screens.h"
#include "import/ui/import_screens.h"
#include "maintenance/ui/maintenance_screens.h"
#include "messaging/ui/email_screens.h"
#include "messaging/ui/sms_screens.h"
#include "messaging/ui/surem_screens.h"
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
    registerCalendarScreens();
    registerAnalysisScreens();
    registerSettlementScreens();
    registerCashbookScreens();
    registerDownloadsScreens();
    registerMaintenanceScreens();
    registerImportScreens();
    registerEmailScreens();
    registerSmsScreens();
    registerSuremScreens();

}

} // namespace kelda::ui
