#pragma once

namespace kelda::ui {

// The schedule calendar ("menuSchecdule").
void registerCalendarScreens();

} // namespace kelda::ui
