#pragma once
// The period of the cash book screens: the date boxes "sDate" and "eDate" side by side in a
// group, each wide enough for a whole date.
#include <QString>

class QGroupBox;
class QHBoxLayout;
class QWidget;

namespace kelda::ui {

class DateEdit;

struct PeriodGroup {
    QGroupBox* group;
    QHBoxLayout* layout; // for what follows the boxes
    DateEdit* from;
    DateEdit* to;
};
// A text after each box; an empty one is left out.
PeriodGroup MakePeriodGroup(QWidget* parent, const QString& title, const QString& afterFrom, const QString& afterTo);

} // namespace kelda::ui
