// The month grid without its widget: week rows, cells, pixel geometry and the moves of the
// selected day.
#include "calendar/month_grid.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kelda::calendar;

TEST(MonthGrid, WeekRows)
{
    const struct {
        int year, month, rows;
    } cases[] = {
        {2015, 2, 5},  // starts on a Sunday, 28 days: would fit in four
        {2024, 3, 6},  // Friday, 31 days
        {2023, 9, 5},  // Friday, 30 days
        {2024, 6, 6},  // Saturday, 30 days
        {2025, 3, 6},  // Saturday, 31 days
        {2020, 2, 5},  // Saturday, 29 days
        {2024, 2, 5},  // Thursday, 29 days
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeekRows(c.year, c.month), c.rows) << c.year << '-' << c.month;
}

TEST(MonthGrid, CellsAndDays)
{
    // March 2024 starts on a Friday.
    EXPECT_EQ(FirstColumn(2024, 3), 5);
    EXPECT_EQ(DayAtCell(2024, 3, 0, 4), 0);
    EXPECT_EQ(DayAtCell(2024, 3, 0, 5), 1);
    EXPECT_EQ(DayAtCell(2024, 3, 5, 0), 31);
    EXPECT_EQ(DayAtCell(2024, 3, 5, 1), 0);
    EXPECT_EQ(CellOfDay(2024, 3, 31), QPoint(0, 5));
    EXPECT_EQ(CellOfDay(2024, 3, 9), QPoint(6, 1));
    for (int day = 1; day <= 31; ++day) {
        const QPoint cell = CellOfDay(2024, 3, day);
        EXPECT_EQ(DayAtCell(2024, 3, cell.y(), cell.x()), day);
    }
}

TEST(MonthGrid, Geometry)
{
    const MonthGridGeometry g(703, 520, 5);
    EXPECT_EQ(g.rowHeight(), 520 / 5 - 4);
    EXPECT_EQ(g.titleCell(0), QRect(0, 0, 100, kTitleRowHeight));
    EXPECT_EQ(g.titleCell(6), QRect(600, 0, 103, kTitleRowHeight)); // the remainder
    EXPECT_EQ(g.dayCell(1, 2), QRect(200, kTitleRowHeight + 100, 100, 100));
    EXPECT_EQ(g.cellAt(QPoint(250, kTitleRowHeight + 150)), QPoint(2, 1));
    EXPECT_EQ(g.cellAt(QPoint(702, 5)), QPoint(6, -1));
    EXPECT_EQ(g.cellAt(QPoint(10, kTitleRowHeight + 500)), QPoint(-2, -2));
    EXPECT_EQ(MonthGridGeometry(700, 520, 6).rowHeight(), 520 / 6 - 4);
}

// A grid squeezed to nothing (rows of 0 pixels at 24 pixels high, columns of 0 under 7 pixels
// wide, or no size at all) answers every point and cell instead of dividing by zero.
TEST(MonthGrid, GeometryOfATinyGrid)
{
    const struct {
        int width, height, rows;
    } cases[] = {{700, 24, 6}, {6, 520, 5}, {6, 24, 6}, {0, 0, 5}, {-3, -8, 6}, {700, 520, 0}};
    for (const auto& c : cases) {
        const MonthGridGeometry g(c.width, c.height, c.rows);
        EXPECT_GE(g.rowHeight(), 1) << c.width << "x" << c.height;
        for (const QPoint p : {QPoint(0, 0), QPoint(3, 21), QPoint(5, 23), QPoint(699, 519)}) {
            const QPoint cell = g.cellAt(p);
            EXPECT_GE(cell.x(), -2) << c.width << "x" << c.height;
            EXPECT_LE(cell.x(), 6) << c.width << "x" << c.height;
            EXPECT_LT(cell.y(), std::max(1, c.rows)) << c.width << "x" << c.height;
        }
        for (int column = 0; column < 7; ++column)
            EXPECT_GE(g.dayCell(0, column).width(), 1) << c.width << "x" << c.height;
    }
    // The calendar never gets that small: its minimum leaves every row and column room.
    const MonthGridGeometry smallest(kMinimumGridWidth, kMinimumGridHeight, 6);
    EXPECT_GE(smallest.rowHeight(), 20);
    EXPECT_GE(smallest.titleCell(0).width(), 24);
}

TEST(MonthGrid, MovesOfTheSelectedDay)
{
    const struct {
        const char* from;
        Move move;
        const char* to;
    } cases[] = {
        {"2024-03-01", Move::Left, "2024-02-29"},  {"2024-03-02", Move::Left, "2024-03-01"},
        {"2024-03-31", Move::Right, "2024-04-01"}, {"2024-12-31", Move::Right, "2025-01-01"},
        {"2024-03-07", Move::Up, "2024-02-29"},    {"2024-03-08", Move::Up, "2024-03-01"},
        {"2024-03-25", Move::Down, "2024-04-01"},  {"2024-03-24", Move::Down, "2024-03-31"},
        {"2024-02-23", Move::Down, "2024-03-01"},  {"2024-01-01", Move::Up, "2023-12-31"},
        {"2024-03-01", Move::WheelUp, "2024-02-29"}, {"2024-02-29", Move::WheelDown, "2024-03-01"},
    };
    for (const auto& c : cases) {
        const QDate from = QDate::fromString(QString::fromLatin1(c.from), Qt::ISODate);
        EXPECT_EQ(MoveSelection(from, c.move), QDate::fromString(QString::fromLatin1(c.to), Qt::ISODate))
            << c.from << ' ' << int(c.move);
    }
}
