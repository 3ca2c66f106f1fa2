#pragma once
// "바코드 출력": labels for the lines of the receipt entry, after a number of blank positions,
// shown in the print preview.
#include <QDialog>

class QLineEdit;
class QProgressBar;

namespace kelda::ui {

class TFrmBarPrint : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBarPrint(QWidget* parent = nullptr);

    void print();

private:
    QLineEdit* blank_;
    QProgressBar* lines_;
    QProgressBar* labels_;
};

} // namespace kelda::ui
