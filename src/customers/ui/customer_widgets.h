#pragma once
// Pieces the customer screens share: the keys of their entry dialogs, money boxes, the input
// box and the staff-name list.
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

// A money box: entering it removes the thousands separators so that the value is edited as a
// plain number; leaving it shows the value in the display format again (",0;-,0" unless set).
// Only a number can be typed: digits, separators, one sign in front and one decimal point.
class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);
    void setDisplayFormat(const QString& format) { format_ = format; }
    void setValue(double value);
    // The number typed, "," ignored; an empty box is 0; nothing when it is not a number.
    std::optional<double> value() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString format_ = QStringLiteral(",0;-,0");
};

// The staff names of the drop-down lists, in staff order, with `current` added when it is
// not among them (a member since removed).
QStringList StaffNames(const QString& current = {});
// Fills a non-editable list with the staff names and selects `current`.
void FillStaffList(QComboBox* box, const QString& current);

} // namespace kelda::ui
