#include "widgets/save_grid.h"

#include "widgets/messages.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTableView>

namespace kelda::ui {

QList<int> visibleColumns(const QTableView* view)
{
    QList<int> columns;
    const QHeaderView* header = view->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

void SaveGridAs(QWidget* parent, QTableView* view, const QList<ExportType>& types)
{
    QFileDialog dialog(parent, QStringLiteral("저장"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(exportFilter(types).split(QStringLiteral(";;")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const ExportFormat format = exportFormatOfFilter(dialog.selectedNameFilter(), types);
    const QString path = withExportExtension(dialog.selectedFiles().first(), format);
    try {
        exportGrid(*view->model(), visibleColumns(view), format, path);
    } catch (const ExportError& e) {
        ShowError(parent, e.message());
    }
}

} // namespace kelda::ui
