#pragma once
// The twenty tables of the store: fields in order with types, widths, labels and display
// formats, and the indexes that go with them. Everything that creates, checks or shows a table
// reads this one description; table and column names never come from anywhere else.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kelda {

enum class FieldType { AutoInc, Text, Float, Integer, Boolean, Memo, Blob, Graphic };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int width = 0;        // text: the most CP949 bytes the field holds
    QString label;        // grid title; empty for hidden or unlabelled fields
    QString displayFormat; // number format of the data module (",0;-,0", ",0.0"), or empty

    bool isText() const { return type == FieldType::Text; }
    bool isNumeric() const
    {
        return type == FieldType::Float || type == FieldType::Integer || type == FieldType::AutoInc;
    }
};

struct IndexDef {
    QString name;
    QStringList fields;
    QList<bool> descending; // per field; empty means all ascending
};

struct TableDef {
    QString fileName;     // "Gomast.DB": the name the program's texts use
    QString name;         // "Gomast": the SQL table name
    QList<FieldDef> fields;
    QString primaryKey;   // the unique first field, or empty when the table has none
    QList<IndexDef> indexes;

    const FieldDef* field(const QString& fieldName) const; // case-insensitive
    int fieldIndex(const QString& fieldName) const;        // -1 when absent
    // The field that identifies a row: the primary key or, where there is none, the first field.
    QString rowKey() const { return primaryKey.isEmpty() ? fields.first().name : primaryKey; }
};

// All twenty tables, in the order the start-up step checks them.
const QList<TableDef>& schemaTables();

// A table by file name or SQL name, with or without extension, in any case
// ("GoMast.DB", "gomast", "Account.db" all match); nullptr when unknown.
const TableDef* findTable(const QString& name);

// A column the store keeps beside a name field: the name's initials (text/initials.h), so that a
// search by initial consonants reads one column as a name search does. It is no field of the
// table's description: screens, grids and copies never see it; the store writes it whenever
// the name is written and computes it at start for rows that have none.
struct InitialsDef {
    QString table;  // SQL table name
    QString field;  // the name field
    QString column; // the initials column
};
const QList<InitialsDef>& initialsColumns();
// The initials columns of one table.
QList<InitialsDef> initialsColumnsOf(const TableDef& table);

// The value a field holds when nothing was written: empty text for text fields (never NULL),
// NULL for numbers, false for booleans.
QVariant emptyValue(const FieldDef& field);

} // namespace kelda
