#pragma once

namespace kelda::ui {

// Registers the cash book screen ("menuAccount").
void registerCashbookScreens();

} // namespace kelda::ui
