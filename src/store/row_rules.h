#pragma once
// What a row may never hold, whatever screen or operation writes it: a name that must be given,
// a rate within 0-100 %, a quantity no shop counts. TableCursor::post checks every field it
// writes, so a dialog that is bypassed cannot store such a value either; operations that write
// with SQL of their own check their figures here too. The refusal names the box the user types
// the value into.
#include "store/schema.h"
#include "store/store_error.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace kelda {

struct TableDef;
struct FieldDef;

// Beyond this a quantity is a slip of the keyboard (and no longer fits the whole numbers that
// stock and the transaction lines count in).
inline constexpr double kMaxQuantity = 1e9;
// A money amount beyond a trillion won is a slip of the keyboard too.
inline constexpr double kMaxAmount = 1e12;

// A value refused for one field; message() names the box, field() tells the screen which box
// gets the focus back.
class FieldError : public StoreError {
public:
    FieldError(const QString& table, const QString& field, const QString& message)
        : StoreError(message), table_(table), field_(field)
    {
    }
    const QString& table() const { return table_; }
    const QString& field() const { return field_; }

private:
    QString table_;
    QString field_;
};

// "수입금액은 원 단위로 입력하십시오.": money typed with a fraction of a won, which no one can pay.
QString WholeWonMessage(const QString& box);

// The refusal of this value for the field, or nothing when it may be stored.
std::optional<QString> RefuseFieldValue(const TableDef& table, const FieldDef& field, const QVariant& value);
// Throws FieldError when the value is refused; the field is named as in the table.
void CheckFieldValue(const TableDef& table, const QString& field, const QVariant& value);
// The same by table name ("Sangpum", "SalesTmp.DB").
void CheckFieldValue(const QString& table, const QString& field, const QVariant& value);

} // namespace kelda
