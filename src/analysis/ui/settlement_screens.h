#pragma once

namespace kelda::ui {

// "menuReport2": the settlement analysis.
void registerSettlementScreens();

} // namespace kelda::ui
