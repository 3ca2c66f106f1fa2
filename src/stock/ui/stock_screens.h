#pragma once
// The screens of products and stock, by the menu items that open them.
namespace kelda::ui {

// "menuCompany", "menuSangpum", "menuSaunpum" and "menuImport" (the stock receipts, opened
// at the logged-in user's level).
void registerStockScreens();

} // namespace kelda::ui
