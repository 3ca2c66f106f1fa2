#include "messaging/ui/surem_screens.h"

#include "messaging/ui/frm_surem.h"
#include "messaging/ui/frm_surem_onece.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerSuremScreens()
{
    registerScreen(QStringLiteral("analysisSurem"), [](QWidget* owner) {
        TFrmSurem screen(owner);
        screen.readRecipients();
        screen.exec();
    });
    registerScreenWithArgs(QStringLiteral("oneCustomerSms"), [](QWidget* owner, const QVariantMap& args) {
        TFrmSuremOnece screen(owner);
        screen.setRecipient(args);
        screen.exec();
    });
}

} // namespace kelda::ui
