#include "store/statement_batch.h"

#include "store/connection.h"
#include "store/sql_dialect.h"

#include <QHash>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlField>

#ifdef KELDA_PG_DIRECT
#include <libpq-fe.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#endif

namespace kelda::store {

#ifdef KELDA_PG_DIRECT
namespace {

// More statements than this go in several round trips: the connection blocks while it
// sends, and a pipeline must not fill both directions of the socket at once.
constexpr int kPipelineDepth = 64;

// Statements this path prepared, per connection: the connection they were prepared on and
// the server-side name of each statement text.
struct Prepared {
    PGconn* conn = nullptr;
    QHash<QString, QByteArray> names;
};

QHash<QString, Prepared>& preparedByConnection()
{
    static QHash<QString, Prepared> p;
    return p;
}

PGconn* serverHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type after libpq's struct.
    if (!v.isValid() || (qstrcmp(v.typeName(), "pg_conn*") != 0 && qstrcmp(v.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(v.constData());
}

// A bound value as the server reads it from text: what Qt's driver would have written into
// the statement, without the quotes. Null stays null; bytes go as bytes.
struct Param {
    std::optional<QByteArray> text;
    bool binary = false;
};

Param paramOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return {QByteArray(v.toBool() ? "1" : "0")};
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong: return {QByteArray::number(v.toLongLong())};
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULongLong: return {QByteArray::number(v.toULongLong())};
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return {QByteArray("NaN")};
        if (std::isinf(d))
            return {QByteArray(d > 0 ? "Infinity" : "-Infinity")};
        // The shortest text that reads back as the same double: money keeps every digit.
        return {QByteArray::number(d, 'g', QLocale::FloatingPointShortest)};
    }
    case QMetaType::QByteArray: return {v.toByteArray(), true};
    default: return {v.toString().toUtf8()};
    }
}

// The server numbers its parameters: each ? outside quotes becomes $1, $2, ...
QByteArray numberedParameters(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

// Reads what is left of earlier statements on the connection, as Qt's driver does before it
// sends a statement of its own.
void discardPending(PGconn* conn)
{
    while (PGresult* r = PQgetResult(conn))
        PQclear(r);
}

QString errorText(const PGresult* r, PGconn* conn)
{
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
}

QString errorCode(const PGresult* r)
{
    const char* code = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return QString::fromLatin1(code ? code : "");
}

struct Failure {
    QString text, code;
};

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Sends one pipeline of statements (already in the server's dialect) and reads every result.
// Gives the result of each statement (empty for those after a failure), or the first failure.
std::vector<Result> runPipeline(const QString& connection, PGconn* conn, const QList<QString>& sqls,
                       const QList<const QVariantList*>& binds, std::optional<Failure>& failure)
{
    Prepared& prepared = preparedByConnection()[connection];
    if (prepared.conn != conn) { // a connection of the same name opened anew
        prepared.names.clear();
        prepared.conn = conn;
    }
    // What each result read back belongs to: a statement's preparation or its run.
    struct Expected {
        int statement;
        bool isPrepare;
        QString sql;
        QByteArray name;
    };
    QList<Expected> expected;
    if (PQenterPipelineMode(conn) != 1) {
        failure = Failure{errorText(nullptr, conn), {}};
        return std::vector<Result>(size_t(sqls.size()));
    }
    bool sent = true;
    QHash<QString, QByteArray> preparing;
    for (int i = 0; i < sqls.size() && sent; ++i) {
        QByteArray name = prepared.names.value(sqls[i]);
        if (name.isEmpty())
            name = preparing.value(sqls[i]);
        if (name.isEmpty()) {
            name = "kelda_batch_" + QByteArray::number(prepared.names.size() + preparing.size() + 1);
            const QByteArray text = numberedParameters(sqls[i]);
            sent = PQsendPrepare(conn, name.constData(), text.constData(), 0, nullptr) == 1;
            if (!sent)
                break;
            preparing.insert(sqls[i], name);
            expected.append({i, true, sqls[i], name});
        }
        std::vector<Param> params;
        params.reserve(size_t(binds[i]->size()));
        for (const QVariant& v : *binds[i])
            params.push_back(paramOf(v));
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const Param& p : params) {
            values.push_back(p.text ? p.text->constData() : nullptr);
            lengths.push_back(p.text ? int(p.text->size()) : 0);
            formats.push_back(p.binary ? 1 : 0);
        }
        sent = PQsendQueryPrepared(conn, name.constData(), int(params.size()), values.data(), lengths.data(),
                                   formats.data(), 0)
            == 1;
        if (sent)
            expected.append({i, false, sqls[i], name});
    }
    if (sent)
        sent = PQpipelineSync(conn) == 1;
    if (!sent) {
        failure = Failure{errorText(nullptr, conn), {}};
        // What was queued is read and dropped; the operation's transaction is rolled back.
        PQpipelineSync(conn);
    }

    std::vector<Result> results(size_t(sqls.size()));
    for (const Expected& e : expected) {
        Result r(PQgetResult(conn));
        if (!r)
            break;
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            if (e.isPrepare)
                prepared.names.insert(e.sql, e.name);
            else
                results[size_t(e.statement)] = std::move(r);
        } else if (status != PGRES_PIPELINE_ABORTED && !failure) {
            failure = Failure{errorText(r.get(), conn), errorCode(r.get())};
        }
        discardPending(conn); // the end of this statement's results
    }
    // Up to the sync point, then out of pipeline mode. A lost connection ends it too: the
    // driver reports that with the next statement.
    for (;;) {
        PGresult* r = PQgetResult(conn);
        if (!r) {
            if (PQexitPipelineMode(conn) == 1 || PQstatus(conn) != CONNECTION_OK)
                break;
            continue;
        }
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync && PQexitPipelineMode(conn) == 1)
            break;
    }
    return results;
}

// What Qt's driver makes of a value of the server's type, so that a record read here is the
// record a QSqlQuery would give.
QMetaType typeOf(Oid type)
{
    switch (type) {
    case 16: return QMetaType::fromType<bool>();                   // bool
    case 20: return QMetaType::fromType<qlonglong>();              // int8
    case 21: case 23: case 26: return QMetaType::fromType<int>();  // int2, int4, oid
    case 700: case 701: case 1700: return QMetaType::fromType<double>(); // float4, float8, numeric
    case 17: return QMetaType::fromType<QByteArray>();             // bytea
    default: return QMetaType::fromType<QString>();
    }
}

QVariant valueOf(const PGresult* r, int row, int column, QMetaType type)
{
    if (PQgetisnull(r, row, column))
        return QVariant(type, nullptr);
    const char* text = PQgetvalue(r, row, column);
    switch (type.id()) {
    case QMetaType::Bool: return text[0] == 't';
    case QMetaType::LongLong: {
        const QByteArray digits = QByteArray::fromRawData(text, qsizetype(qstrlen(text)));
        return text[0] == '-' ? QVariant(digits.toLongLong()) : QVariant(digits.toULongLong());
    }
    case QMetaType::Int: return atoi(text);
    case QMetaType::Double: {
        bool ok = false;
        const double d = QByteArray::fromRawData(text, qsizetype(qstrlen(text))).toDouble(&ok);
        if (ok)
            return d;
        if (qstricmp(text, "NaN") == 0)
            return qQNaN();
        if (qstricmp(text, "Infinity") == 0)
            return qInf();
        if (qstricmp(text, "-Infinity") == 0)
            return -qInf();
        return QVariant();
    }
    case QMetaType::QByteArray: {
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        const QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return out;
    }
    default: return QString::fromUtf8(text);
    }
}

QSqlRecord firstRecordOf(const PGresult* r)
{
    if (!r || PQntuples(r) == 0)
        return {};
    QSqlRecord rec;
    for (int i = 0; i < PQnfields(r); ++i) {
        const QMetaType type = typeOf(PQftype(r, i));
        QSqlField field(QString::fromUtf8(PQfname(r, i)), type);
        field.setValue(valueOf(r, 0, i, type));
        rec.append(field);
    }
    return rec;
}

// Runs the statements through the server's pipeline and hands each result to `each`, in order.
// False when the connection cannot take a pipeline (another driver, one already open): the
// caller then runs them through Qt.
bool runPipelined(const QSqlDatabase& db, const QList<std::pair<QString, QVariantList>>& statements,
                  const std::function<void(const PGresult*)>& each)
{
    PGconn* conn = engineOf(db) == Engine::Postgres ? serverHandle(db) : nullptr;
    if (!conn)
        return false;
    discardPending(conn);
    if (PQpipelineStatus(conn) != PQ_PIPELINE_OFF)
        return false;
    for (qsizetype from = 0; from < statements.size(); from += kPipelineDepth) {
        QList<QString> sqls;
        QList<const QVariantList*> binds;
        for (qsizetype i = from; i < std::min(statements.size(), from + kPipelineDepth); ++i) {
            sqls.append(dialect(db, statements[i].first));
            binds.append(&statements[i].second);
        }
        std::optional<Failure> failure;
        const std::vector<Result> results = runPipeline(db.connectionName(), conn, sqls, binds, failure);
        if (failure)
            throw StoreError(failure->text, failure->code);
        for (const Result& r : results)
            each(r.get());
    }
    return true;
}

} // namespace

void forgetBatchStatements(const QString& connectionName)
{
    preparedByConnection().remove(connectionName);
}
#else
void forgetBatchStatements(const QString&) {}
#endif

StatementBatch::StatementBatch(const QSqlDatabase& db) : db_(db) {}

void StatementBatch::add(const QString& sql, const QVariantList& binds)
{
    statements_.append({sql, binds});
}

QList<int> StatementBatch::run()
{
    QList<std::pair<QString, QVariantList>> statements;
    statements.swap(statements_);
    QList<int> changed;
#ifdef KELDA_PG_DIRECT
    if (runPipelined(db_, statements,
                     [&](const PGresult* r) { changed.append(r ? QByteArray(PQcmdTuples(const_cast<PGresult*>(r))).toInt() : 0); }))
        return changed;
#endif
    for (const auto& [sql, binds] : statements)
        changed.append(execWrite(db_, sql, binds));
    return changed;
}

QList<QSqlRecord> fetchFirstOfEach(const QSqlDatabase& db, const QList<std::pair<QString, QVariantList>>& statements)
{
    QList<QSqlRecord> out;
#ifdef KELDA_PG_DIRECT
    if (runPipelined(db, statements, [&](const PGresult* r) { out.append(firstRecordOf(r)); }))
        return out;
#endif
    for (const auto& [sql, binds] : statements)
        out.append(fetchFirst(db, sql, binds));
    return out;
}

} // namespace kelda::store
