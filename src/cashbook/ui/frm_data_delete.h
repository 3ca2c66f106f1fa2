#pragma once
// "기간 자료 삭제": folds the entries of a period into one carry-forward entry dated today.
#include <QDialog>

namespace kelda::ui {

class DateEdit;

class TFrmDataDelete : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDataDelete(QWidget* parent = nullptr);
    void btndeleteClick();

private:
    DateEdit* sDate_;
    DateEdit* eDate_;
};

} // namespace kelda::ui
