#pragma once
// The sales screens opened from the main menu: "menuSales" (the customer sales screen).
namespace kelda::ui {

void registerSalesScreens();

} // namespace kelda::ui
