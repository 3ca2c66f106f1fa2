#include "messaging/ui/sms_screens.h"

#include "messaging/ui/frm_xroshot.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerSmsScreens()
{
    registerScreen(QStringLiteral("analysisSms"), [](QWidget* owner) {
        TFrmXroshot screen(owner);
        screen.exec();
    });
}

} // namespace kelda::ui
