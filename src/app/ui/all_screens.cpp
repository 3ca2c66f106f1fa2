#include "app/ui/frm_about.h"
#include "app/ui/frm_setup.h"
#include "app/ui/frm_user.h"
#include "customers/ui/customer_screens.h"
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
    });
    registerStockScreens();
    registerCustomerScreens();
    registerSalesScreens();
}

} // namespace kelda::ui
