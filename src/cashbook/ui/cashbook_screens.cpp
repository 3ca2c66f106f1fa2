/*
 * Ties the menu key menuAccount to a function that runs the cash book dialog modally.
 */
#include "cashbook/ui/cashbook_screens.h"

#include "cashbook/ui/frm_account.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerCashbookScreens()
{
    registerScreen(QStringLiteral("menuAccount"), [](QWidget* owner) {
        TFrmAccount screen(owner);
        screen.exec();
    });
}

} // namespace kelda::ui
