#include "calendar/ui/dalmoro_calendar.h"

#include "calendar/day_memo.h"
#include "calendar/month_grid.h"
#include "text/clock.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace kelda::ui {

using calendar::MonthGridGeometry;
using calendar::Move;

namespace {

const QColor kTeal(24, 195, 160);
const QColor kDarkTeal(18, 141, 117);

QFont gulim(int points, bool bold = false)
{
    QFont f(QStringLiteral("굴림"), points);
    f.setBold(bold);
    return f;
}

QColor ruleColour(int skin)
{
    return skin == 1 ? kTeal : QColor(Qt::lightGray);
}

} // namespace

TDalmoroCalendar::TDalmoroCalendar(QWidget* parent) : QWidget(parent), date_(Today())
{
    setObjectName(QStringLiteral("TDalmoroCalendar"));
    setMinimumSize(calendar::kMinimumGridWidth, calendar::kMinimumGridHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    loadMonth();
}

void TDalmoroCalendar::setSkin(int skin)
{
    if (skin < 0 || skin > 2)
        skin = 2;
    if (skin == skin_)
        return;
    skin_ = skin;
    update();
}

void TDalmoroCalendar::setDate(const QDate& date)
{
    if (!date.isValid() || date == date_)
        return;
    date_ = date;
    if (date_.year() != shownYear_ || date_.month() != shownMonth_)
        loadMonth();
    update();
    emit dateChanged(date_);
}

void TDalmoroCalendar::previousMonth()
{
    setDate(date_.addMonths(-1));
}

void TDalmoroCalendar::nextMonth()
{
    setDate(date_.addMonths(1));
}

void TDalmoroCalendar::loadMonth()
{
    shownYear_ = date_.year();
    shownMonth_ = date_.month();
    notes_ = MonthCellNotes(shownYear_, shownMonth_);
    const QDate first(shownYear_, shownMonth_, 1);
    memos_ = LoadDayMemos(first, first.addDays(first.daysInMonth() - 1));
    emit monthChanged(shownYear_, shownMonth_);
}

void TDalmoroCalendar::reloadMemos()
{
    const QDate first(shownYear_, shownMonth_, 1);
    memos_ = LoadDayMemos(first, first.addDays(first.daysInMonth() - 1));
    update();
}

DayNote TDalmoroCalendar::noteOf(int day) const
{
    return notes_.value(day - 1);
}

QStringList TDalmoroCalendar::memoOf(int day) const
{
    return memos_.value(QDate(shownYear_, shownMonth_, day));
}

int TDalmoroCalendar::weekRows() const
{
    return calendar::WeekRows(shownYear_, shownMonth_);
}

QRect TDalmoroCalendar::dayRect(int day) const
{
    const QPoint cell = calendar::CellOfDay(shownYear_, shownMonth_, day);
    return MonthGridGeometry(width(), height(), weekRows()).dayCell(cell.y(), cell.x());
}

int TDalmoroCalendar::dayAt(const QPoint& point) const
{
    const QPoint cell = MonthGridGeometry(width(), height(), weekRows()).cellAt(point);
    if (cell.y() < 0)
        return 0;
    return calendar::DayAtCell(shownYear_, shownMonth_, cell.y(), cell.x());
}

void TDalmoroCalendar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        setDate(calendar::MoveSelection(date_, Move::Left));
        return;
    case Qt::Key_Right:
        setDate(calendar::MoveSelection(date_, Move::Right));
        return;
    case Qt::Key_Up:
        setDate(calendar::MoveSelection(date_, Move::Up));
        return;
    case Qt::Key_Down:
        setDate(calendar::MoveSelection(date_, Move::Down));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit memoRequested();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TDalmoroCalendar::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    const bool down = delta < 0;
    if (event->modifiers() & Qt::ControlModifier) {
        if (down)
            nextMonth();
        else
            previousMonth();
    } else {
        setDate(calendar::MoveSelection(date_, down ? Move::WheelDown : Move::WheelUp));
    }
    event->accept();
}

void TDalmoroCalendar::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const int day = dayAt(event->position().toPoint());
    if (day > 0)
        setDate(QDate(shownYear_, shownMonth_, day));
}

void TDalmoroCalendar::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int day = dayAt(event->position().toPoint());
    if (day > 0) {
        setDate(QDate(shownYear_, shownMonth_, day));
        emit memoRequested();
    }
}

void TDalmoroCalendar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), skin_ == 0 ? palette().window() : QBrush(Qt::white));
    for (int column = 0; column < 7; ++column)
        paintTitle(p, column);
    for (int row = 0; row < weekRows(); ++row) {
        for (int column = 0; column < 7; ++column)
            paintDay(p, row, column);
    }
    paintRules(p);
}

void TDalmoroCalendar::paintTitle(QPainter& p, int column)
{
    const MonthGridGeometry g(width(), height(), weekRows());
    const QRect r = g.titleCell(column);
    // Sunday is column 0; Qt counts Monday as 1 and Sunday as 7.
    const QString name = QLocale().dayName(column == 0 ? 7 : column, QLocale::ShortFormat);
    QColor text = palette().windowText().color();
    QColor back;
    if (skin_ == 0) {
        if (column == 0)
            text = Qt::red;
        else if (column == 6)
            text = Qt::blue;
    } else if (skin_ == 1) {
        back = column == 0 ? kDarkTeal : kTeal;
        text = column == 0 ? QColor(Qt::white) : QColor(Qt::black);
    } else {
        back = Qt::lightGray;
        text = column == 0 ? QColor(Qt::red) : column == 6 ? QColor(Qt::blue) : QColor(Qt::black);
    }
    if (back.isValid())
        p.fillRect(r, back);
    p.setFont(gulim(skin_ == 0 ? 12 : 10, true));
    p.setPen(text);
    p.drawText(r, Qt::AlignCenter, name);
    if (skin_ == 0) {
        p.setPen(Qt::black);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.bottomLeft(), r.bottomRight());
        if (column == 0)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (column == 6)
            p.drawLine(r.topRight(), r.bottomRight());
    }
}

void TDalmoroCalendar::paintDay(QPainter& p, int row, int column)
{
    const MonthGridGeometry g(width(), height(), weekRows());
    const QRect r = g.dayCell(row, column);
    const int day = calendar::DayAtCell(shownYear_, shownMonth_, row, column);
    if (day == 0)
        return; // blank cells keep the background
    const QDate date(shownYear_, shownMonth_, day);
    const DayNote note = noteOf(day);
    const bool selected = date == date_;
    const bool today = date == Today();
    const bool scheme0 = skin_ == 0;

    p.save();
    p.setClipRect(r);
    if (selected)
        p.fillRect(r, palette().highlight());
    else if (scheme0)
        p.fillRect(r, palette().base());

    QColor numberColour = selected ? palette().highlightedText().color() : palette().windowText().color();
    if (column == 0 || note.dayOff)
        numberColour = selected ? QColor(Qt::magenta) : QColor(Qt::red);
    else if (column == 6)
        numberColour = selected ? QColor(Qt::cyan) : QColor(Qt::blue);
    QFont numberFont = scheme0 ? QFont(QStringLiteral("Times New Roman"), 20) : gulim(14);
    numberFont.setBold(!(today && column == 6 && !scheme0 && !note.dayOff));
    numberFont.setUnderline(today);
    p.setFont(numberFont);
    p.setPen(numberColour);
    const QFontMetrics numberMetrics(numberFont);
    const QString number = QString::number(day);
    const int top = r.top() + (scheme0 ? 3 : 4);
    p.drawText(QPoint(r.left() + 3, top + numberMetrics.ascent()), number);

    const QFont small = gulim(9);
    const QFontMetrics smallMetrics(small);
    p.setFont(small);
    if (!note.note.isEmpty()) {
        QColor noteColour = palette().windowText().color();
        if (!scheme0)
            noteColour = selected ? palette().highlightedText().color() : QColor(Qt::darkGreen);
        p.setPen(noteColour);
        const int x = r.left() + 3 + numberMetrics.horizontalAdvance(number) + 2;
        p.drawText(QPoint(x, top + numberMetrics.ascent()), note.note);
    }

    // The memo's lines under the number, as many as fit above the cell's bottom margin.
    const QStringList memo = memoOf(day);
    if (!memo.isEmpty()) {
        p.setPen(selected ? palette().highlightedText().color() : palette().windowText().color());
        const int pitch = smallMetrics.height() + 1;
        int y = r.top() + numberMetrics.height() + (scheme0 ? 5 : 7);
        const QRect text = r.adjusted(3, 0, -3, -3);
        p.setClipRect(text);
        for (const QString& line : memo) {
            if (y + smallMetrics.height() > text.bottom() + 1)
                break;
            p.drawText(QPoint(text.left(), y + smallMetrics.ascent()), line);
            y += pitch;
        }
    }
    p.restore();
}

void TDalmoroCalendar::paintRules(QPainter& p)
{
    if (skin_ == 0)
        return;
    const MonthGridGeometry g(width(), height(), weekRows());
    p.setPen(QPen(ruleColour(skin_), 1));
    for (int row = 0; row < weekRows(); ++row) {
        for (int column = 0; column < 7; ++column) {
            const QRect r = g.dayCell(row, column);
            if (row > 0)
                p.drawLine(r.left(), r.top(), r.right() - 7, r.top());
            if (column > 0)
                p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 7);
        }
    }
    const QRect last = g.dayCell(weekRows() - 1, 0);
    p.fillRect(QRect(0, last.bottom() + 1, width(), 3), ruleColour(skin_));
}

} // namespace kelda::ui
