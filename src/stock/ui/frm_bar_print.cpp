/*
 * One click on the print button runs three steps: the label table is filled from the shared
 * database, its rows are loaded back, and the sheets laid out from them go to the preview. The
 * fill reports through a callback that drives the two progress bars. A store error in the first
 * two steps shows its message and ends the run before any layout.
 */
#include "stock/ui/frm_bar_print.h"

#include "stock/bar_labels.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "widgets/messages.h"
#include "widgets/print_preview.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmBarPrint::TFrmBarPrint(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBarPrint"));
    setWindowTitle(QStringLiteral("바코드 출력"));
    blank_ = new QLineEdit(QStringLiteral("0"), this);
    blank_->setObjectName(QStringLiteral("edtBlank"));
    blank_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lines_ = new QProgressBar(this);
    lines_->setObjectName(QStringLiteral("pbLine"));
    labels_ = new QProgressBar(this);
    labels_->setObjectName(QStringLiteral("pbLabel"));
    lines_->setValue(0);
    labels_->setValue(0);
    auto* print = new QPushButton(QStringLiteral("출력"), this);
    print->setObjectName(QStringLiteral("btnPrint"));
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Without auto-default, Enter in the blank-count box does not press one of these buttons.
    for (QPushButton* b : {print, cancel})
        b->setAutoDefault(false);
    connect(print, &QPushButton::clicked, this, &TFrmBarPrint::print);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("라벨 공란수"), blank_);
    form->addRow(lines_);
    form->addRow(labels_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(360, 170);
}

void TFrmBarPrint::print()
{
    QList<stock::LabelRow> rows;
    try {
        stock::FillBarcodeTable(Dm->database, blank_->text(), [this](const stock::FillProgress& p) {
            lines_->setMaximum(p.lineMax);
            lines_->setValue(p.line);
            // With 0 labels the maximum becomes 1 and the bar stays empty; a 0 to 0 range would
            // show the busy animation. The maximum goes first because setValue ignores a value
            // outside the range.
            labels_->setMaximum(std::max(1, p.labelMax));
            labels_->setValue(p.label);
        });
        Dm->DbBarCode->refresh();
        rows = stock::LoadLabelRows(Dm->database);
    } catch (const StoreError& e) {
        // The fill may have stopped partway, so the cursor is reread here as well.
        Dm->DbBarCode->refresh();
        ShowError(this, e.message());
        return;
    }
    const print::Document document = stock::LayoutLabelSheets(rows);
    // The lambda keeps its own copy of the document, so painting does not read the table again.
    ShowPrintPreview(this, windowTitle(), [document](QPrinter* printer) { PrintDocument(printer, document); }, true);
}

} // namespace kelda::ui
