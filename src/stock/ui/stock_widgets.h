#pragma once
// Small pieces the stock screens share: entry-dialog keys, byte-limited edits, a
// read-only grid on a query with Enter and Esc, columns formatted per screen, the print
// preview and the "저장" of a grid.
#include "output/grid_export.h"
#include "output/print_layout.h"
#include "widgets/dialog_keys.h"
#include "widgets/query_grid.h"

#include <QHash>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QPageSize>
#include <QTableView>

#include <functional>

class QDialog;
class QPrinter;
class QPushButton;

namespace kelda {
class TableModel;
}

namespace kelda::ui {

class DbGrid;

// A register screen (products, suppliers, gifts): the buttons "추가", "수정", "삭제", any
// further ones and "닫기" above a grid ("DBGrid1") of the table. On the grid Insert adds, Enter
// edits (or runs the given Enter action), Delete deletes, Esc closes and a double click edits.
struct RegisterActions {
    std::function<void()> add, edit, remove;
    std::function<void()> enter; // Enter on the grid when it is not "수정"
};
DbGrid* BuildRegisterScreen(QDialog* dialog, TableModel* source, const QStringList& fields,
                            const RegisterActions& actions, const QList<QPushButton*>& moreButtons = {});

// An edit that takes no more than maxBytes bytes of CP949, as the field it feeds holds.
void limitBytes(QLineEdit* edit, int maxBytes);

// Per-column display of a query model: a number format, or a check mark for flags.
class ColumnFormatProxy : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    void setNumberFormat(int column, const QString& format) { formats_.insert(column, format); }
    void setBoolean(int column) { booleans_.insert(column, true); }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QHash<int, QString> formats_;
    QHash<int, bool> booleans_;
};

// The logical columns a view shows, in the order it shows them.
QList<int> visibleColumns(const QTableView* view);

// The print preview of a document laid out for the printer's page (print, page setup and
// the other tools of the preview are there). Tests replace the preview with a handler that
// receives the title and the painting function and prints to PDF.
using PaintFunction = std::function<void(QPrinter*)>;
using PreviewHandler = std::function<void(const QString& title, const PaintFunction& paint)>;
void setPreviewHandler(PreviewHandler handler);
// The paper is A4 unless given.
void ShowPrintPreview(QWidget* parent, const QString& title, const PaintFunction& paint, bool labelSheet = false,
                      QPageSize::PageSizeId paper = QPageSize::A4);
// Paints a document onto a printer: the paper of the document, positions from the corner.
void PrintDocument(QPrinter* printer, const print::Document& document);

// "저장": the save dialog with the five file types (as the screen names them), the extension
// rule and the export of the grid's visible columns and all rows. Errors are shown.
void SaveGridAs(QWidget* parent, QTableView* view, const QList<ExportType>& types = exportTypes());

} // namespace kelda::ui
