#pragma once
// "데이터 정리": checks the tables one after another, builds their indexes anew and compacts
// the store, with a bar over the seventeen tables.
#include <QDialog>

class QProgressBar;
class QPushButton;

namespace kelda::ui {

class TFrmDataRebuild : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDataRebuild(QWidget* parent = nullptr);
    void rebuild();
    void reject() override;

private:
    QProgressBar* gauge_;
    QPushButton* btnRebuild_;
    QPushButton* btnClose_;
    bool working_ = false;
};

} // namespace kelda::ui
