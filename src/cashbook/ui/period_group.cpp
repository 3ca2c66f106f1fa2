#include "cashbook/ui/period_group.h"

#include "widgets/date_edit.h"
#include "widgets/field_binder.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

namespace kelda::ui {

PeriodGroup MakePeriodGroup(QWidget* parent, const QString& title, const QString& afterFrom, const QString& afterTo)
{
    auto* group = new QGroupBox(title, parent);
    group->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred); // the boxes stay together
    auto* layout = new QHBoxLayout(group);
    PeriodGroup p{group, layout, named(new DateEdit(group), "sDate"), named(new DateEdit(group), "eDate")};
    for (auto [box, after] : {std::pair{p.from, afterFrom}, std::pair{p.to, afterTo}}) {
        box->setMinimumWidth(box->maximumWidth());
        layout->addWidget(box);
        if (!after.isEmpty())
            layout->addWidget(new QLabel(after, group));
    }
    return p;
}

} // namespace kelda::ui
