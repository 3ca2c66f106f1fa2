#pragma once
// The customer screens opened from the main menu: "menuZipcode" (postal codes) and
// "menuEventDay" (this year's birthdays and anniversaries). The customer dialogs, the search,
// the consultations and the greeting are opened by the customer sales screen through the
// functions and classes of their headers.
namespace kelda::ui {

void registerCustomerScreens();

} // namespace kelda::ui
