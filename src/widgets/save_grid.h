#pragma once
// "저장" of a grid: the save dialog with the export file types, and the export of the columns
// the grid shows.
#include "output/grid_export.h"

#include <QList>

class QTableView;
class QWidget;

namespace kelda::ui {

// The logical columns a view shows, in the order it shows them.
QList<int> visibleColumns(const QTableView* view);

// "저장": the save dialog with the five file types (as the screen names them), the extension
// rule and the export of the grid's visible columns and all rows. Errors are shown.
void SaveGridAs(QWidget* parent, QTableView* view, const QList<ExportType>& types = exportTypes());

} // namespace kelda::ui
