#include "app/ui/frm_about.h"
#include "app/ui/screens.h"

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
}

} // namespace kelda::ui
