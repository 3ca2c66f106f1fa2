#include "store/field_values.h"

#include "store/store_error.h"
#include "text/cp949.h"

namespace kelda {
namespace store {

QVariant storedValue(const FieldDef& field, const QVariant& value)
{
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        const QString s = value.toString();
        return s.isNull() ? QString("") : s;
    }
    case FieldType::Boolean:
        return value.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(value.toBool() ? 1 : 0);
    case FieldType::Float:
        return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            ? QVariant(QMetaType::fromType<double>())
            : QVariant(value.toDouble());
    case FieldType::Integer:
    case FieldType::AutoInc:
        return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            ? QVariant(QMetaType::fromType<qlonglong>())
            : QVariant(value.toLongLong());
    case FieldType::Blob:
    case FieldType::Graphic:
        if (value.typeId() == QMetaType::QString)
            return value.toString().toUtf8();
        return value.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(value.toByteArray());
    }
    return value;
}

void checkWidth(const TableDef& table, const FieldDef& field, const QVariant& value)
{
    Q_UNUSED(table);
    if (field.type != FieldType::Text)
        return;
    const QString s = value.toString();
    const int bytes = cp949::byteLength(s);
    if (bytes > field.width) {
        const QString name = field.label.isEmpty() ? field.name : field.label;
        throw StoreError(QStringLiteral("'%1' 항목은 %2바이트(한글 %3자)까지 입력할 수 있습니다.\r현재 %4바이트입니다.")
                             .arg(name)
                             .arg(field.width)
                             .arg(field.width / 2)
                             .arg(bytes));
    }
}

} // namespace store

} // namespace kelda
