#pragma once

namespace kelda::ui {

// The screens and printouts are drawn in Gulim and GulimChe; Nanum fonts stand in for them.
void installFonts();

} // namespace kelda::ui
