#include "stock/ui/stock_screens.h"

#include "staff/session.h"
#include "stock/ui/frm_company.h"
#include "stock/ui/frm_sang_in_out.h"
#include "stock/ui/frm_sangpum.h"
#include "stock/ui/frm_saunpum.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerStockScreens()
{
    registerScreen(QStringLiteral("menuCompany"), [](QWidget* owner) {
        TFrmCompany screen(owner);
        screen.exec();
    });
    registerScreen(QStringLiteral("menuSangpum"), [](QWidget* owner) {
        TFrmSangpum screen(owner);
        screen.exec();
    });
    registerScreen(QStringLiteral("menuSaunpum"), [](QWidget* owner) {
        TFrmSaunpum screen(owner);
        screen.exec();
    });
    registerScreen(QStringLiteral("menuImport"), [](QWidget* owner) {
        TFrmSangInOut screen(owner, CurrentUserLevel);
        screen.exec();
    });
}

} // namespace kelda::ui
