#pragma once
// Pieces the customer screens share: the keys of their entry dialogs and the staff-name list.
#include "widgets/dialog_keys.h"
#include "widgets/query_grid.h"

#include <QHash>
#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <optional>

class QDialog;
class QComboBox;

namespace kelda::ui {

// The staff names of the drop-down lists, in staff order, with `current` added when it is
// not among them (a member since removed).
QStringList StaffNames(const QString& current = {});
// Fills a non-editable list with the staff names and selects `current`.
void FillStaffList(QComboBox* box, const QString& current);

} // namespace kelda::ui
