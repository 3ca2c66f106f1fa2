#include "downloads/ui/downloads_screens.h"

#include "downloads/ui/frm_download.h"
#include "downloads/ui/frm_dsp_web.h"
#include "downloads/ui/frm_update.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerDownloadsScreens()
{
    registerScreen(QStringLiteral("menuUtilDown"), [](QWidget* owner) {
        TFrmDownload dlg(owner);
        dlg.exec();
    });
    registerScreen(QStringLiteral("menuZipcodeDown"), [](QWidget* owner) {
        TFrmZipcodeDownload dlg(owner);
        dlg.exec();
    });
    registerScreen(QStringLiteral("helpDownload"), [](QWidget* owner) {
        TFrmHelpDown dlg(owner);
        dlg.exec();
    });
    registerScreenWithArgs(QStringLiteral("autoUpdate"), StartUpdateCheck);
    registerScreenWithArgs(QStringLiteral("dspWeb"), [](QWidget* owner, const QVariantMap& args) {
        TFrmDspWeb dlg(args.value(QStringLiteral("url")).toString(), args.value(QStringLiteral("data")).toByteArray(),
                       args.value(QStringLiteral("header")).toString(), owner);
        dlg.exec();
    });
}

} // namespace kelda::ui
