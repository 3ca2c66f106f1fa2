#include "messaging/ui/email_screens.h"

#include "messaging/ui/frm_email.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerEmailScreens()
{
    registerScreen(QStringLiteral("analysisEmail"), [](QWidget* owner) {
        TFrmEmail screen(owner);
        screen.exec();
    });
}

} // namespace kelda::ui
