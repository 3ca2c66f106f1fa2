#include "sales/ui/sales_screens.h"

#include "app/ui/screens.h"
#include "sales/ui/frm_sales.h"

namespace kelda::ui {

void registerSalesScreens()
{
    registerScreen(QStringLiteral("menuSales"), [](QWidget* owner) {
        TFrmSales screen(owner);
        screen.exec();
    });
}

} // namespace kelda::ui
