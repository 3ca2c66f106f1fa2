#include "store/sql_dialect.h"

#include "store/raw_sql.h"
#include "store/schema.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kelda {
namespace store {

namespace {

// Names of the schema as PostgreSQL keeps them: lower case, as an unquoted name would fold.
const QSet<QString>& schemaNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> n;
        for (const TableDef& t : schemaTables()) {
            n.insert(t.name.toLower());
            for (const FieldDef& f : t.fields)
                n.insert(f.name.toLower());
        }
        for (const InitialsDef& d : initialsColumns())
            n.insert(d.column.toLower());
        return n;
    }();
    return names;
}

// Words after AS that are types or keywords, not aliases (CAST(x AS INTEGER), AS IDENTITY).
bool isTypeWord(const QString& lower)
{
    static const QSet<QString> words = {
        QStringLiteral("identity"), QStringLiteral("integer"),  QStringLiteral("int"),     QStringLiteral("bigint"),
        QStringLiteral("smallint"), QStringLiteral("real"),     QStringLiteral("double"),  QStringLiteral("float"),
        QStringLiteral("numeric"),  QStringLiteral("decimal"),  QStringLiteral("text"),    QStringLiteral("varchar"),
        QStringLiteral("char"),     QStringLiteral("character"), QStringLiteral("boolean"), QStringLiteral("bytea"),
        QStringLiteral("date"),     QStringLiteral("time"),     QStringLiteral("timestamp"), QStringLiteral("blob"),
        QStringLiteral("select"),   QStringLiteral("values")};
    return words.contains(lower);
}

struct Token {
    enum Kind { Word, Quoted, Verbatim } kind;
    QString text; // Word: the word; Quoted: the name inside the quotes; Verbatim: as written
};

bool wordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

QList<Token> tokenize(const QString& sql)
{
    QList<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto verbatim = [&](qsizetype from, qsizetype to) {
        if (!out.isEmpty() && out.last().kind == Token::Verbatim)
            out.last().text += sql.mid(from, to - from);
        else
            out.append({Token::Verbatim, sql.mid(from, to - from)});
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') { // text literal, '' inside
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == u'\'' && j + 1 < n && sql[j + 1] == u'\'')
                    j += 2;
                else if (sql[j] == u'\'')
                    break;
                else
                    ++j;
            }
            verbatim(i, std::min(j + 1, n));
            i = j + 1;
        } else if (c == u'"') {
            const qsizetype j = sql.indexOf(u'"', i + 1);
            if (j < 0) {
                verbatim(i, n);
                break;
            }
            out.append({Token::Quoted, sql.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            verbatim(i, j);
            i = j;
        } else if (c == u':' && i + 1 < n && wordStart(sql[i + 1])) { // a named parameter
            qsizetype j = i + 1;
            while (j < n && wordChar(sql[j]))
                ++j;
            verbatim(i, j);
            i = j;
        } else if (wordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && wordChar(sql[j]))
                ++j;
            out.append({Token::Word, sql.mid(i, j - i)});
            i = j;
        } else if (c.isDigit()) { // numbers, with their exponents
            qsizetype j = i + 1;
            while (j < n && (wordChar(sql[j]) || sql[j] == u'.'))
                ++j;
            verbatim(i, j);
            i = j;
        } else {
            verbatim(i, i + 1);
            ++i;
        }
    }
    return out;
}

bool isBlank(const Token& t)
{
    return t.kind == Token::Verbatim && t.text.trimmed().isEmpty();
}

} // namespace

QString quotedName(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

namespace {
QString rewriteForPostgres(const QString& sql)
{
    const QList<Token> tokens = tokenize(sql);
    // Aliases are matched without regard to case, as SQLite does: every use takes the spelling
    // of the alias's definition.
    QHash<QString, QString> aliases;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Word || tokens[i].text.compare(QLatin1String("as"), Qt::CaseInsensitive) != 0)
            continue;
        qsizetype j = i + 1;
        while (j < tokens.size() && isBlank(tokens[j]))
            ++j;
        if (j >= tokens.size() || tokens[j].kind == Token::Verbatim)
            continue;
        const QString lower = tokens[j].text.toLower();
        if (!schemaNames().contains(lower) && !(tokens[j].kind == Token::Word && isTypeWord(lower)))
            aliases.insert(lower, tokens[j].text);
    }
    QString out;
    out.reserve(sql.size() + 32);
    for (const Token& t : tokens) {
        if (t.kind == Token::Verbatim) {
            out += t.text;
            continue;
        }
        const QString lower = t.text.toLower();
        if (schemaNames().contains(lower)) {
            out += quotedName(lower);
        } else if (aliases.contains(lower)) {
            out += quotedName(aliases.value(lower));
        } else if (t.kind == Token::Quoted) {
            out += quotedName(t.text);
        } else if (lower == QLatin1String("like")) {
            out += QStringLiteral("ILIKE"); // SQLite's LIKE ignores case
        } else if (lower == QLatin1String("ifnull")) {
            out += QStringLiteral("COALESCE");
        } else {
            out += t.text;
        }
    }
    return out;
}
} // namespace

QString dialect(Engine engine, const QString& sql)
{
    if (engine == Engine::Sqlite)
        return sql;
    // The program sends the same few hundred statements again and again: each is rewritten
    // once. Per thread, as connections are.
    thread_local QHash<QString, QString> rewritten;
    if (const auto it = rewritten.constFind(sql); it != rewritten.constEnd())
        return *it;
    if (rewritten.size() >= kCachedStatements)
        rewritten.clear();
    return *rewritten.insert(sql, rewriteForPostgres(sql));
}

QString dialect(const QSqlDatabase& db, const QString& sql)
{
    return dialect(engineOf(db), sql);
}

} // namespace store
} // namespace kelda
