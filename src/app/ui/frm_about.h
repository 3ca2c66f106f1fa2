#pragma once
// "프로그램 정보": the system, the owner, the memory and who sells and supports the program.
#include <QDialog>

namespace kelda::ui {

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kelda::ui
