#pragma once
// "DM 라벨 출력": address labels for the customers handed on by the analysis screen, after any
// blank labels of a partly used sheet, shown in the print preview. Nothing is written to the
// store; closing lets go of the labels and of the customer list.
#include "analysis/label_sheet.h"

#include <QDialog>

class QProgressBar;
class QSpinBox;

namespace kelda::ui {

class TFrmLabelPrint : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLabelPrint(QWidget* parent = nullptr);
    // "출력": the labels built anew and shown in the preview.
    void print();
    const QList<analysis::LabelRow>& rows() const { return rows_; }
    void done(int result) override;

private:
    QSpinBox* blanks_;
    QProgressBar* recipientBar_;
    QProgressBar* blankBar_;
    QList<analysis::LabelRow> rows_;
};

} // namespace kelda::ui
