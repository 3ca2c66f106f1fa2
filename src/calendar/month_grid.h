#pragma once
// The month grid of the schedule calendar without its widget: which cell holds which day, how
// many week rows a month takes, the pixel rows and columns, and where the keys and the wheel
// move the selected day.
#include <QDate>
#include <QRect>

namespace kelda::calendar {

constexpr int kTitleRowHeight = 20;
// The smallest grid that still shows a day number in every cell: the widget keeps at least this
// size, whatever the window is made.
constexpr int kMinimumGridWidth = 7 * 24;
constexpr int kMinimumGridHeight = kTitleRowHeight + 6 * (20 + 4);

// Six when the 1st is a Friday of a 31-day month or a Saturday of a month of 30 days or more;
// otherwise five (also for a February that would fit in four).
int WeekRows(int year, int month);
// Column (0 = Sunday) of the month's 1st.
int FirstColumn(int year, int month);
// The day in a week row (0-based, below the title row) and column; 0 for a cell without a day.
int DayAtCell(int year, int month, int row, int column);
// Week row and column of a day of the month.
QPoint CellOfDay(int year, int month, int day);

// Pixel geometry of a grid of the given size showing a month.
class MonthGridGeometry {
public:
    MonthGridGeometry(int width, int height, int weekRows);
    int weekRows() const { return rows_; }
    // Each week row: the grid's height divided by the number of rows, minus 4 pixels.
    int rowHeight() const;
    QRect titleCell(int column) const;
    QRect dayCell(int row, int column) const;
    // Week row (-1 for the title row) and column at a point; (-2, -2) outside the grid.
    QPoint cellAt(const QPoint& point) const;

private:
    int columnStep() const;            // the width of the first six columns, at least 1
    int columnLeft(int column) const;
    int columnWidth(int column) const; // the last column takes the remainder
    int width_;
    int height_;
    int rows_;
};

enum class Move { Left, Right, Up, Down, WheelDown, WheelUp };
// The day a key or a turn of the wheel selects: a day back or on (crossing month ends), a
// week up or down within the month, and from the first (last) seven days up (down) to the last
// day of the previous month (the 1st of the next).
QDate MoveSelection(const QDate& from, Move move);

} // namespace kelda::calendar
