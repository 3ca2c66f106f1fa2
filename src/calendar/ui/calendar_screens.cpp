/*
 * Registers an opener that builds the schedule window afresh for each call and destroys it once
 * exec() returns.
 */
#include "calendar/ui/calendar_screens.h"

#include "calendar/ui/frm_scedule.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerCalendarScreens()
{
    registerScreen(QStringLiteral("menuSchecdule"), [](QWidget* owner) {
        TFrmScedule screen(owner);
        screen.exec();
    });
}

} // namespace kelda::ui
