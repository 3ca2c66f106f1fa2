#pragma once
// The range dialog of the analysis screen: a low and a high bound for one column, "적용" and
// "취소". Enter and Down move to the next box, Up to the previous one.
#include <QDialog>

class QLineEdit;

namespace kelda::ui {

class TFrmFillter : public QDialog {
    Q_OBJECT
public:
    // The low bound starts with the value of the grid's current cell.
    TFrmFillter(QWidget* parent, const QString& columnTitle, const QString& startValue);
    QString low() const;
    QString high() const;

private:
    QLineEdit* start_;
    QLineEdit* end_;
};

} // namespace kelda::ui
