#include "analysis/ui/settlement_screens.h"

#include "analysis/ui/frm_pay_analyze.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerSettlementScreens()
{
    registerScreen(QStringLiteral("menuReport2"), [](QWidget* owner) {
        TFrmPayAnalyze screen(owner);
        screen.exec();
    });
}

} // namespace kelda::ui
