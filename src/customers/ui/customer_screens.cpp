/*
 * Ties two menu names to their dialogs: each opener builds its screen on the stack with the given
 * owner and returns when the modal exec ends.
 */
#include "customers/ui/customer_screens.h"

#include "customers/ui/frm_birth_day_calcu.h"
#include "customers/ui/frm_zipcode.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerCustomerScreens()
{
    registerScreen(QStringLiteral("menuZipcode"), [](QWidget* owner) {
        TFrmZipcode screen(owner);
        screen.exec();
    });
    registerScreen(QStringLiteral("menuEventDay"), [](QWidget* owner) {
        TFrmBirthDayCalcu screen(owner);
        screen.exec();
    });
}

} // namespace kelda::ui
