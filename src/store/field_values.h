#pragma once
// Values as a field of the schema stores them, and the width check of text in CP949 bytes.
#include "store/schema.h"

#include <QVariant>

namespace kelda::store {

// The value as the field stores it: text never NULL, numbers as numbers, booleans as 0/1.
QVariant storedValue(const FieldDef& field, const QVariant& value);
// Refuses text longer than its field's width in CP949 bytes, with a message naming the field.
void checkWidth(const TableDef& table, const FieldDef& field, const QVariant& value);

} // namespace kelda::store
