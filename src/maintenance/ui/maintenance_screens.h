#pragma once
// The data maintenance screens: "menuBackup" (backup), "autoBackup" (the backup at close),
// "menuRestore" (restore) and "menuDataRebuild" (table repair).
namespace kelda::ui {

void registerMaintenanceScreens();

} // namespace kelda::ui
