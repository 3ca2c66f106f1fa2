#include "sales/ui/sales_screens.h"

#include "sales/ui/frm_sales.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerSalesScreens()
{
    registerScreen(QStringLiteral("menuSales"), [](QWidget* owner) {
        TFrmSales screen(owner);
        screen.exec();
    });
}

} // namespace kelda::ui
