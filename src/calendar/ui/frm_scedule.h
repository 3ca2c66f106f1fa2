#pragma once
// TFrmScedule ("일정관리"): the schedule calendar, maximised. The month and the year above the
// grid; "이전달", "오늘", "다음달", "메모 ", "삭제", "닫기"; a right click on "이전달" or
// "다음달" offers the months of the year shown.
#include <QDialog>

class QLabel;
class QMenu;
class QPushButton;

namespace kelda::ui {

class TDalmoroCalendar;

class TFrmScedule : public QDialog {
    Q_OBJECT
public:
    explicit TFrmScedule(QWidget* parent = nullptr);

    TDalmoroCalendar* calendar() const { return calendar_; }
    void done(int result) override;

private:
    void showMonthTexts();
    void editMemo();
    void deleteMemo();
    void showMonthMenu(QPushButton* button);

    TDalmoroCalendar* calendar_;
    QLabel* month_;
    QLabel* year_;
    QMenu* monthMenu_;
};

} // namespace kelda::ui
