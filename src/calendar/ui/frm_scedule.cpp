#include "calendar/ui/frm_scedule.h"

#include "calendar/day_memo.h"
#include "calendar/ui/calendar_settings.h"
#include "calendar/ui/dalmoro_calendar.h"
#include "calendar/ui/frm_memo.h"
#include "store/store_error.h"
#include "text/clock.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelda::ui {

TFrmScedule::TFrmScedule(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmScedule"));
    setWindowTitle(QStringLiteral("일정관리"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    // The one-off days off may have been refreshed since the screen was last open.
    ForgetHolidayTable();
    calendar_ = new TDalmoroCalendar(this);
    month_ = new QLabel(this);
    month_->setObjectName(QStringLiteral("lblMonth"));
    month_->setFont(QFont(QStringLiteral("굴림"), 36, QFont::Bold));
    year_ = new QLabel(this);
    year_->setObjectName(QStringLiteral("lblYear"));
    year_->setFont(QFont(QStringLiteral("굴림"), 14, QFont::Bold));

    const auto button = [this](const char* name, const QString& text) {
        QPushButton* b = makeButton(this, name, text);
        b->setFocusPolicy(Qt::NoFocus); // the keys stay with the grid
        return b;
    };
    QPushButton* previous = button("btnPrevMonth", QStringLiteral("이전달"));
    QPushButton* today = button("btnToday", QStringLiteral("오늘"));
    QPushButton* next = button("btnNextMonth", QStringLiteral("다음달"));
    QPushButton* memo = button("btnMemo", QStringLiteral("메모 "));
    QPushButton* remove = button("btnDelete", QStringLiteral("삭제"));
    QPushButton* close = button("btnClose", QStringLiteral("닫기"));

    monthMenu_ = new QMenu(this);
    monthMenu_->setObjectName(QStringLiteral("monthMenu"));
    auto* months = new QActionGroup(monthMenu_);
    for (int m = 1; m <= 12; ++m) {
        QAction* a = monthMenu_->addAction(QString::number(m));
        a->setCheckable(true);
        a->setData(m);
        months->addAction(a);
        connect(a, &QAction::triggered, this, [this, m] {
            const QDate shown = calendar_->date();
            const QDate first(shown.year(), m, 1);
            calendar_->setDate(QDate(shown.year(), m, std::min(shown.day(), first.daysInMonth())));
        });
    }
    for (QPushButton* b : {previous, next}) {
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this, [this, b] { showMonthMenu(b); });
    }

    connect(previous, &QPushButton::clicked, calendar_, &TDalmoroCalendar::previousMonth);
    connect(next, &QPushButton::clicked, calendar_, &TDalmoroCalendar::nextMonth);
    connect(today, &QPushButton::clicked, this, [this] { calendar_->setDate(Today()); });
    connect(memo, &QPushButton::clicked, this, &TFrmScedule::editMemo);
    connect(remove, &QPushButton::clicked, this, &TFrmScedule::deleteMemo);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(calendar_, &TDalmoroCalendar::memoRequested, this, &TFrmScedule::editMemo);
    connect(calendar_, &TDalmoroCalendar::monthChanged, this, &TFrmScedule::showMonthTexts);

    // The month and year centred over the grid: the buttons at the right are balanced by an
    // empty space as wide at the left.
    auto* buttonBox = new QWidget(this);
    auto* buttons = new QHBoxLayout(buttonBox);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {previous, today, next, memo, remove, close})
        buttons->addWidget(b, 0, Qt::AlignBottom);
    auto* top = new QHBoxLayout;
    top->addSpacing(buttonBox->sizeHint().width());
    top->addStretch();
    top->addWidget(month_, 0, Qt::AlignBottom);
    top->addWidget(year_, 0, Qt::AlignBottom);
    top->addStretch();
    top->addWidget(buttonBox, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(calendar_, 1);

    const auto settings = calendarSettings();
    calendar_->setSkin(settings->value(QStringLiteral("Calendar/Skin"), 2).toInt());
    restoreBounds(this, QStringLiteral("Window"), QRect(0, 0, 800, 600));
    setWindowState(windowState() | Qt::WindowMaximized);
    showMonthTexts();
    calendar_->setFocus();
}

void TFrmScedule::done(int result)
{
    calendarSettings()->setValue(QStringLiteral("Calendar/Skin"), calendar_->skin());
    saveBounds(this, QStringLiteral("Window"));
    QDialog::done(result);
}

void TFrmScedule::showMonthTexts()
{
    month_->setText(QString::number(calendar_->month()));
    year_->setText(QString::number(calendar_->year()) + u' ');
}

void TFrmScedule::showMonthMenu(QPushButton* button)
{
    for (QAction* a : monthMenu_->actions())
        a->setChecked(a->data().toInt() == calendar_->month());
    monthMenu_->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TFrmScedule::editMemo()
{
    const QDate date = calendar_->date();
    QStringList lines;
    LoadDayMemo(lines, date);
    TFrmMemo dialog(lines, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        SaveDayMemo(dialog.lines(), date);
    } catch (const StoreError& e) {
        ShowStoreError(this, e);
    }
    calendar_->reloadMemos();
}

void TFrmScedule::deleteMemo()
{
    if (!AskYesNo(this, QStringLiteral("메모를 삭제 할까요?"), QStringLiteral("^..^")))
        return;
    try {
        DeleteDayMemo(calendar_->date());
    } catch (const StoreError& e) {
        ShowStoreError(this, e);
    }
    calendar_->reloadMemos();
    showMonthTexts();
}

} // namespace kelda::ui
