#include "maintenance/ui/maintenance_screens.h"

#include "maintenance/ui/frm_backup.h"
#include "maintenance/ui/frm_data_rebuild.h"
#include "maintenance/ui/frm_restore.h"
#include "widgets/screens.h"

namespace kelda::ui {

namespace {
template <typename Screen> void show(QWidget* owner)
{
    Screen screen(owner);
    screen.exec();
}
} // namespace

void registerMaintenanceScreens()
{
    registerScreen(QStringLiteral("menuBackup"), show<TFrmBackup>);
    registerScreen(QStringLiteral("autoBackup"), show<TFrmAutoBackup>);
    registerScreen(QStringLiteral("menuRestore"), show<TFrmRestore>);
    registerScreen(QStringLiteral("menuDataRebuild"), show<TFrmDataRebuild>);
}

} // namespace kelda::ui
