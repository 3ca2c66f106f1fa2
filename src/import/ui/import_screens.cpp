#include "import/ui/import_screens.h"

#include "import/ui/frm_data_import.h"
#include "staff/session.h"
#include "widgets/messages.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerImportScreens()
{
    registerScreen(QStringLiteral("menuDataImport"), [](QWidget* owner) {
        // The menu item is disabled below the master level; the screen asks again.
        if (CurrentUserLevel != level::Master) {
            ShowMessage(owner, TFrmDataImport::masterOnlyMessage());
            return;
        }
        TFrmDataImport screen(owner);
        screen.exec();
    });
}

} // namespace kelda::ui
