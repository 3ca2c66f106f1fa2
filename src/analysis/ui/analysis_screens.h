#pragma once

namespace kelda::ui {

// "menuReport1" (the registration analysis) and the label printout it hands customers to.
void registerAnalysisScreens();

} // namespace kelda::ui
