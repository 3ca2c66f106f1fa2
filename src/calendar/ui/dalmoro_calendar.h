#pragma once
// TDalmoroCalendar: the month grid of the schedule screen. Seven columns from Sunday, a title
// row with the weekday names and five or six week rows; each day cell shows its number, the
// holiday names, the lunar date on lunar days 1, 10 and 20 and the first lines of the day's
// memo. Three colour schemes (Skin 0, 1, 2). Arrow keys and the wheel move the selected day
// across month ends; Ctrl with the wheel turns the month; Enter and a double click ask for the
// memo of the selected day.
#include "calendar/holidays.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace kelda::ui {

class TDalmoroCalendar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Skin READ skin WRITE setSkin)

public:
    explicit TDalmoroCalendar(QWidget* parent = nullptr);

    int skin() const { return skin_; }
    void setSkin(int skin); // 0, 1 or 2; repaints

    QDate date() const { return date_; }
    void setDate(const QDate& date);
    int year() const { return date_.year(); }
    int month() const { return date_.month(); }
    // The same day (or the month's last) in the month before or after.
    void previousMonth();
    void nextMonth();

    // Reads the month's memos again (after one was saved or deleted) and repaints.
    void reloadMemos();

    // What a day cell shows, as painted: for tests and for the screen's own checks.
    DayNote noteOf(int day) const;
    QStringList memoOf(int day) const;
    int weekRows() const;
    QRect dayRect(int day) const;

signals:
    void dateChanged(const QDate& date);
    void monthChanged(int year, int month);
    void memoRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void loadMonth();
    int dayAt(const QPoint& point) const;
    void paintTitle(QPainter& p, int column);
    void paintDay(QPainter& p, int row, int column);
    void paintRules(QPainter& p);

    int skin_ = 2;
    QDate date_;
    int shownYear_ = 0;
    int shownMonth_ = 0;
    QList<DayNote> notes_;
    QHash<QDate, QStringList> memos_;
};

} // namespace kelda::ui
