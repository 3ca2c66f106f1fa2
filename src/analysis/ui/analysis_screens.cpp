#include "analysis/ui/analysis_screens.h"

#include "analysis/ui/frm_analyze.h"
#include "analysis/ui/frm_label_print.h"
#include "widgets/screens.h"

namespace kelda::ui {

void registerAnalysisScreens()
{
    registerScreen(QStringLiteral("menuReport1"), [](QWidget* owner) {
        TFrmAnalyze screen(owner);
        screen.exec();
    });
    registerScreen(QStringLiteral("analysisLabels"), [](QWidget* owner) {
        TFrmLabelPrint screen(owner);
        screen.exec();
    });
}

} // namespace kelda::ui
