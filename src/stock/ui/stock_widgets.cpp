#include "stock/ui/stock_widgets.h"

#include "output/grid_export.h"
#include "store/table_cursor.h"
#include "store/table_model.h"
#include "text/cp949.h"
#include "text/format_float.h"
#include "widgets/db_grid.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace kelda::ui {

namespace {

// Another counter may have changed these rows meanwhile (stock sold, a product added): coming
// back to the list shows them as they are stored now. A row being entered or edited is left
// alone.
class RefreshOnActivation : public QObject {
public:
    RefreshOnActivation(QDialog* dialog, TableCursor* cursor) : QObject(dialog), dialog_(dialog), cursor_(cursor)
    {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == dialog_ && event->type() == QEvent::ActivationChange && dialog_->isActiveWindow()
            && cursor_->state() == TableCursor::State::Browse)
            cursor_->refresh();
        return false;
    }

private:
    QDialog* dialog_;
    TableCursor* cursor_;
};

} // namespace

DbGrid* BuildRegisterScreen(QDialog* dialog, TableModel* source, const QStringList& fields,
                            const RegisterActions& actions, const QList<QPushButton*>& moreButtons)
{
    auto* add = makeButton(dialog, "btnAdd", QStringLiteral("추가"));
    auto* edit = makeButton(dialog, "btnEdit", QStringLiteral("수정"));
    auto* del = makeButton(dialog, "btnDelete", QStringLiteral("삭제"));
    auto* close = makeButton(dialog, "btnClose", QStringLiteral("닫기"));
    QObject::connect(add, &QPushButton::clicked, dialog, actions.add);
    QObject::connect(edit, &QPushButton::clicked, dialog, actions.edit);
    QObject::connect(del, &QPushButton::clicked, dialog, actions.remove);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);

    auto* grid = named(new DbGrid(dialog), "DBGrid1");
    grid->setSource(source, fields);
    new RefreshOnActivation(dialog, source->cursor());
    QObject::connect(grid, &DbGrid::insertPressed, dialog, actions.add);
    QObject::connect(grid, &DbGrid::enterPressed, dialog, actions.enter ? actions.enter : actions.edit);
    QObject::connect(grid, &DbGrid::deletePressed, dialog, actions.remove);
    QObject::connect(grid, &DbGrid::escapePressed, dialog, &QDialog::reject);
    QObject::connect(grid, &DbGrid::doubleClicked, dialog, actions.edit);

    auto* bar = new QHBoxLayout;
    for (QPushButton* b : QList<QPushButton*>{add, edit, del} + moreButtons + QList<QPushButton*>{close})
        bar->addWidget(b);
    bar->addStretch();
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(bar);
    layout->addWidget(grid);
    return grid;
}

namespace {

class Cp949Validator : public QValidator {
public:
    Cp949Validator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
    State validate(QString& input, int&) const override
    {
        return cp949::fits(input, maxBytes_) ? Acceptable : Invalid;
    }
    void fixup(QString& input) const override { input = cp949::cut(input, maxBytes_); }

private:
    int maxBytes_;
};

PreviewHandler& previewHandler()
{
    static PreviewHandler h;
    return h;
}

} // namespace

void limitBytes(QLineEdit* edit, int maxBytes)
{
    edit->setValidator(new Cp949Validator(maxBytes, edit));
}

QVariant ColumnFormatProxy::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && booleans_.contains(index.column())) {
        // A check mark in the middle of the cell, as the grids show yes/no fields.
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignCenter);
        if (role == Qt::DisplayRole)
            return {};
        if (role == Qt::CheckStateRole) {
            const QVariant v = QIdentityProxyModel::data(index, Qt::EditRole);
            return v.isNull() ? QVariant() : QVariant(int(v.toBool() ? Qt::Checked : Qt::Unchecked));
        }
    }
    if (index.isValid() && role == Qt::DisplayRole) {
        const auto it = formats_.find(index.column());
        if (it != formats_.end()) {
            const QVariant v = QIdentityProxyModel::data(index, Qt::EditRole);
            return v.isNull() ? QString() : FormatFloat(it.value(), v.toDouble());
        }
    }
    return QIdentityProxyModel::data(index, role);
}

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

void setPreviewHandler(PreviewHandler handler)
{
    previewHandler() = std::move(handler);
}

void PrintDocument(QPrinter* printer, const print::Document& document)
{
    print::paintDocument(*printer, document);
}

void ShowPrintPreview(QWidget* parent, const QString& title, const PaintFunction& paint, bool labelSheet,
                      QPageSize::PageSizeId paper)
{
    if (previewHandler()) {
        previewHandler()(title, paint);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageSize(QPageSize(paper));
    printer.setPageOrientation(QPageLayout::Portrait);
    // Labels are placed from the paper's corner to fit a label sheet exactly.
    if (labelSheet)
        printer.setFullPage(true);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* p) { paint(p); });
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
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
