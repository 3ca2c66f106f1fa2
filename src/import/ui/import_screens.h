#pragma once
// The screen of the import folder in the registry: "menuDataImport" ("자료 가져오기").
namespace kelda::ui {

void registerImportScreens();

} // namespace kelda::ui
