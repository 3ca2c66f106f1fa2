/*
 * Reads the staff names from the store and puts them into a drop-down list, keeping a name that is
 * no longer in the staff table.
 */
#include "customers/ui/customer_widgets.h"

#include "store/connection.h"
#include "store/dm.h"
#include "widgets/field_binder.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSqlQuery>

#include <algorithm>

namespace kelda::ui {

QStringList StaffNames(const QString& current)
{
    QStringList names;
    // Without a data module the list holds just the current name, if there is one.
    if (Dm) {
        QSqlQuery q = store::exec(Dm->database, QStringLiteral("SELECT \"dName\" FROM \"Damdang\" ORDER BY \"Num\""));
        while (q.next())
            names.append(q.value(0).toString());
    }
    if (!current.isEmpty() && !names.contains(current))
        names.append(current);
    return names;
}

void FillStaffList(QComboBox* box, const QString& current)
{
    box->clear();
    box->addItems(StaffNames(current));
    // An empty name that is not in the list gives index -1, so nothing is selected.
    box->setCurrentIndex(box->findText(current));
}

} // namespace kelda::ui
