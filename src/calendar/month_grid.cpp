#include "calendar/month_grid.h"

#include <algorithm>

namespace kelda::calendar {

int FirstColumn(int year, int month)
{
    return QDate(year, month, 1).dayOfWeek() % 7;
}

int WeekRows(int year, int month)
{
    const int first = FirstColumn(year, month);
    const int days = QDate(year, month, 1).daysInMonth();
    if ((first == 5 && days == 31) || (first == 6 && days >= 30))
        return 6;
    return 5;
}

int DayAtCell(int year, int month, int row, int column)
{
    const int day = row * 7 + column - FirstColumn(year, month) + 1;
    if (row < 0 || column < 0 || column > 6 || day < 1 || day > QDate(year, month, 1).daysInMonth())
        return 0;
    return day;
}

QPoint CellOfDay(int year, int month, int day)
{
    const int index = FirstColumn(year, month) + day - 1;
    return {index % 7, index / 7};
}

MonthGridGeometry::MonthGridGeometry(int width, int height, int weekRows)
    : width_(std::max(0, width)), height_(std::max(0, height)), rows_(std::max(1, weekRows))
{
}

// A grid squeezed below its minimum (a window made tiny before the layout catches up) still
// gives every row and column at least a pixel: the arithmetic below divides by them.
int MonthGridGeometry::rowHeight() const
{
    return std::max(1, height_ / rows_ - 4);
}

int MonthGridGeometry::columnStep() const
{
    return std::max(1, width_ / 7);
}

int MonthGridGeometry::columnLeft(int column) const
{
    return column * columnStep();
}

int MonthGridGeometry::columnWidth(int column) const
{
    return column == 6 ? std::max(1, width_ - columnLeft(6)) : columnStep();
}

QRect MonthGridGeometry::titleCell(int column) const
{
    return {columnLeft(column), 0, columnWidth(column), kTitleRowHeight};
}

QRect MonthGridGeometry::dayCell(int row, int column) const
{
    return {columnLeft(column), kTitleRowHeight + row * rowHeight(), columnWidth(column), rowHeight()};
}

QPoint MonthGridGeometry::cellAt(const QPoint& point) const
{
    if (point.x() < 0 || point.x() >= width_ || point.y() < 0)
        return {-2, -2};
    const int column = std::min(6, point.x() / columnStep());
    if (point.y() < kTitleRowHeight)
        return {column, -1};
    const int row = (point.y() - kTitleRowHeight) / rowHeight();
    if (row >= rows_)
        return {-2, -2};
    return {column, row};
}

QDate MoveSelection(const QDate& from, Move move)
{
    switch (move) {
    case Move::Left:
    case Move::WheelUp:
        return from.addDays(-1);
    case Move::Right:
    case Move::WheelDown:
        return from.addDays(1);
    case Move::Up:
        return from.day() <= 7 ? QDate(from.year(), from.month(), 1).addDays(-1) : from.addDays(-7);
    case Move::Down:
        return from.day() > from.daysInMonth() - 7 ? QDate(from.year(), from.month(), 1).addMonths(1) : from.addDays(7);
    }
    return from;
}

} // namespace kelda::calendar
