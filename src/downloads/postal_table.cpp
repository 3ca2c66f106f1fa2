#include "downloads/postal_table.h"

#include "store/catalog.h"
#include "store/schema.h"
#include "store/sql_dialect.h"
#include "store/transaction.h"
#include "text/cp949.h"

#include <QFile>
#include <QStringDecoder>

namespace kelda::downloads {
namespace {

const TableDef& zipcodeTable()
{
    return *findTable(QStringLiteral("Zipcode"));
}

// The file's text: UTF-8 when it reads as such (a byte-order mark dropped), CP949 otherwise.
QString decodeText(const QByteArray& data)
{
    QByteArray bytes = data;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return cp949::decode(bytes);
}

// RFC 4180 fields; lines end with LF or CRLF; blank lines are skipped.
QList<QStringList> splitCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    bool any = false;
    const auto endRecord = [&] {
        if (any || !field.isEmpty() || !fields.isEmpty()) {
            fields.append(field);
            records.append(fields);
        }
        fields.clear();
        field.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
            any = true;
        } else if (c == u',') {
            fields.append(field);
            field.clear();
            any = true;
        } else if (c == u'\n') {
            endRecord();
        } else if (c != u'\r') {
            field.append(c);
        }
    }
    if (quoted)
        throw StoreError(QStringLiteral("우편번호 파일이 중간에 끊겼습니다."));
    endRecord();
    return records;
}

bool isFiveDigits(const QString& code)
{
    if (code.size() != 5)
        return false;
    for (const QChar c : code)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

PostalTable ParsePostalTable(const QByteArray& data)
{
    const TableDef& def = zipcodeTable();
    QList<QStringList> records = splitCsv(decodeText(data));
    if (records.isEmpty())
        throw StoreError(QStringLiteral("우편번호 파일이 비어 있습니다."));
    PostalTable table;
    QList<const FieldDef*> fields;
    for (const QString& name : records.takeFirst()) {
        const FieldDef* f = def.field(name.trimmed());
        if (!f || f->type != FieldType::Text || table.columns.contains(f->name))
            throw StoreError(QStringLiteral("우편번호 파일의 항목 [%1]을(를) 알 수 없습니다.").arg(name.trimmed()));
        table.columns.append(f->name);
        fields.append(f);
    }
    for (const char* required : {"Zipcode", "Dong"})
        if (!table.columns.contains(QLatin1String(required)))
            throw StoreError(QStringLiteral("우편번호 파일에 [%1] 항목이 없습니다.").arg(QLatin1String(required)));
    const qsizetype codeColumn = table.columns.indexOf(QStringLiteral("Zipcode"));
    qlonglong line = 1;
    for (QStringList& record : records) {
        ++line;
        if (record.size() != fields.size())
            throw StoreError(QStringLiteral("우편번호 파일 %1번째 줄의 항목 수가 맞지 않습니다.").arg(line));
        for (qsizetype i = 0; i < record.size(); ++i) {
            record[i] = record[i].trimmed();
            if (!cp949::fits(record[i], fields[i]->width))
                throw StoreError(QStringLiteral("우편번호 파일 %1번째 줄의 [%2]이(가) 너무 깁니다.").arg(line).arg(fields[i]->name));
        }
        if (!isFiveDigits(record[codeColumn]))
            throw StoreError(QStringLiteral("우편번호 파일 %1번째 줄의 우편번호 [%2]는 다섯 자리 숫자가 아닙니다.")
                                 .arg(line)
                                 .arg(record[codeColumn]));
        table.rows.append(std::move(record));
    }
    if (table.rows.isEmpty())
        throw StoreError(QStringLiteral("우편번호 파일에 자료가 없습니다."));
    return table;
}

qlonglong ReplacePostalTable(const QSqlDatabase& db, const PostalTable& table,
                             const std::function<void(qlonglong)>& progress)
{
    const TableDef& def = zipcodeTable();
    QStringList columns, marks;
    for (const QString& c : table.columns) {
        columns.append(u'"' + c + u'"');
        marks.append(QStringLiteral("?"));
    }
    // Fields the file leaves out are empty text, as every text field of the store.
    for (const FieldDef& f : def.fields)
        if (f.isText() && !table.columns.contains(f.name)) {
            columns.append(u'"' + f.name + u'"');
            marks.append(QStringLiteral("''"));
        }
    const QString insert = store::dialect(db, QStringLiteral("INSERT INTO \"Zipcode\" (%1) VALUES (%2)")
                                                  .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    qlonglong written = 0;
    store::inTransaction(db, [&] {
        written = 0;
        // Rows go, not the table: dropping a table or an index waits on every open read of the
        // connection, and the program's cursors keep theirs open.
        store::exec(db, QStringLiteral("DELETE FROM \"Zipcode\""));
        QSqlQuery q(db);
        store::check(q, q.prepare(insert));
        for (const QStringList& row : table.rows) {
            for (qsizetype i = 0; i < row.size(); ++i)
                q.bindValue(static_cast<int>(i), row[i]);
            store::check(q, q.exec());
            if (++written % 2000 == 0 && progress)
                progress(written);
        }
        // A lost index comes back, and the file store builds its indexes again over the new rows.
        for (const IndexDef& ix : def.indexes)
            store::exec(db, store::createIndexSql(def, ix));
        if (store::engineOf(db) == store::Engine::Sqlite)
            store::exec(db, QStringLiteral("REINDEX \"Zipcode\""));
    });
    if (progress)
        progress(written);
    return written;
}

qlonglong ReplacePostalTableFromFile(const QSqlDatabase& db, const QString& file,
                                     const std::function<void(qlonglong)>& progress)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("우편번호 파일을 읽을 수 없습니다: ") + f.errorString());
    return ReplacePostalTable(db, ParsePostalTable(f.readAll()), progress);
}

} // namespace kelda::downloads
