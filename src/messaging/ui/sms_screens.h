#pragma once

namespace kelda::ui {

// "analysisSms": the Xroshot screen over the customers the analysis screen handed on.
void registerSmsScreens();

} // namespace kelda::ui
