#pragma once

namespace kelda::ui {

// "analysisSurem" (the bulk text message screen over the handed customers) and
// "oneCustomerSms" (one message to the customer the sales screen hands on).
void registerSuremScreens();

} // namespace kelda::ui
