#pragma once

namespace kelda::ui {

void registerEmailScreens();

} // namespace kelda::ui
