#include "import/data_import.h"

#include "maintenance/backup.h"
#include "store/catalog.h"
#include "store/field_values.h"
#include "store/migrate.h"
#include "store/name_search.h"
#include "store/transaction.h"
#include "text/cp949.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QTime>

#include <cmath>

namespace kelda::import {

namespace {

constexpr int kExamples = 5;

// Tables the import keeps when the source does not bring them: the settings row, the staff who
// log in, the shop's identity and the downloaded postal codes.
bool keptWhenAbsent(const TableDef& def)
{
    static const QStringList kept = {QStringLiteral("Setup"), QStringLiteral("Damdang"), QStringLiteral("User"),
                                     QStringLiteral("Zipcode")};
    return kept.contains(def.name);
}

QString money(double v) { return QLocale(QLocale::Korean).toString(v, 'f', 0); }

QString numberText(double d)
{
    return d == std::floor(d) && std::abs(d) < 1e15 ? QString::number(qlonglong(d)) : QString::number(d, 'g', 15);
}

// A field's value from the source, as the store keeps it. Throws a bare reason; the caller
// names table and record.
struct Converter {
    const TableDef& def;
    QList<int> index;
    QList<SourceField> source;
    bool passwords = false; // Damdang.Passwd: scrambled bytes, one character per byte

    explicit Converter(const TableMapping& m)
        : def(*m.def), index(m.sourceIndex), source(m.sourceFields),
          passwords(m.def->name == QLatin1String("Damdang"))
    {
    }

    static QString decodeText(const QByteArray& bytes, const FieldDef& f)
    {
        const QString s = cp949::decode(bytes);
        if (s.contains(QChar::ReplacementCharacter))
            throw ImportError(QStringLiteral("%1 항목에 CP949가 아닌 바이트가 있습니다.").arg(f.name));
        return s;
    }

    static double parseNumber(const QVariant& v, const FieldDef& f)
    {
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::LongLong: return v.toDouble();
        case QMetaType::Bool: return v.toBool() ? 1 : 0;
        case QMetaType::QByteArray: {
            bool ok = false;
            const double d = cp949::decode(v.toByteArray()).trimmed().remove(QLatin1Char(',')).toDouble(&ok);
            if (ok)
                return d;
            break;
        }
        default: break;
        }
        throw ImportError(QStringLiteral("%1 항목을 숫자로 바꿀 수 없습니다.").arg(f.name));
    }

    QVariant text(const FieldDef& f, const QVariant& v) const
    {
        QString s;
        int bytes = -1; // of text from the source: its CP949 length as it stands
        switch (v.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
            s = passwords && f.name == QLatin1String("Passwd") ? QString::fromLatin1(b) : decodeText(b, f);
            bytes = int(b.size());
            break;
        }
        case QMetaType::QDate:
            s = v.toDate().toString(f.name.endsWith(QLatin1String("Month"), Qt::CaseInsensitive) ? QStringLiteral("yyyy-MM")
                                                                                                  : QStringLiteral("yyyy-MM-dd"));
            break;
        case QMetaType::QTime: s = v.toTime().toString(QStringLiteral("hh:mm")); break;
        case QMetaType::QDateTime: s = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")); break;
        case QMetaType::Bool: s = v.toBool() ? QStringLiteral("1") : QStringLiteral("0"); break;
        default: s = numberText(v.toDouble()); break;
        }
        if (f.type == FieldType::Text) {
            if (bytes < 0)
                bytes = cp949::byteLength(s);
            if (bytes > f.width)
                throw ImportError(
                    QStringLiteral("%1 항목이 %2바이트로, 이 항목의 %3바이트보다 깁니다.").arg(f.name).arg(bytes).arg(f.width));
        }
        return s;
    }

    QVariant value(const FieldDef& f, const QVariant& v) const
    {
        if (!v.isValid())
            return store::storedValue(f, emptyValue(f));
        switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo: return text(f, v);
        case FieldType::Blob:
            return v.typeId() == QMetaType::QByteArray ? decodeText(v.toByteArray(), f).toUtf8() : text(f, v).toString().toUtf8();
        case FieldType::Graphic:
            if (v.typeId() != QMetaType::QByteArray)
                throw ImportError(QStringLiteral("%1 항목은 그림이어야 합니다.").arg(f.name));
            return v;
        case FieldType::Float: return parseNumber(v, f);
        case FieldType::Integer:
        case FieldType::AutoInc: {
            const double d = parseNumber(v, f);
            if (!(std::abs(d) < 2147483648.0))
                throw ImportError(QStringLiteral("%1 항목의 값 %2이(가) 너무 큽니다.").arg(f.name, numberText(d)));
            return qlonglong(std::llround(d));
        }
        case FieldType::Boolean: {
            if (v.typeId() == QMetaType::QByteArray) {
                const QString s = cp949::decode(v.toByteArray()).trimmed().toUpper();
                return (s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("Y") || s == QLatin1String("1")) ? 1 : 0;
            }
            return parseNumber(v, f) != 0 ? 1 : 0;
        }
        }
        return v;
    }

    // The record in the store's field order.
    void convert(const QList<QVariant>& record, QVariantList& out) const
    {
        out.clear();
        for (int i = 0; i < def.fields.size(); ++i) {
            const int s = index[i];
            out.append(value(def.fields[i], s < 0 ? QVariant() : record[s]));
        }
    }
};

// Reads every record of a mapped table, converted; reports errors with table and record.
template <typename Each>
void readTable(const TableMapping& m, int tableNo, const ImportProgress& progress, Each each)
{
    ParadoxTable table(m.path);
    const Converter conv(m);
    QList<QVariant> record;
    QVariantList row;
    const int step = std::max(1, table.recordCount() / 200);
    for (int r = 0; r < table.recordCount(); ++r) {
        if (r % step == 0) {
            if (progress.stop && progress.stop())
                throw ImportStopped();
            if (progress.rows)
                progress.rows(tableNo, r, table.recordCount());
        }
        table.read(r, record);
        try {
            conv.convert(record, row);
        } catch (const ImportError& e) {
            throw ImportError(QStringLiteral("%1 %2번째 레코드: %3").arg(table.fileName()).arg(r + 1).arg(e.message()));
        }
        each(row, r);
    }
    if (progress.rows)
        progress.rows(tableNo, table.recordCount(), table.recordCount());
}

// The day of a transaction code, "yyyyMMdd" followed by the day's counter, as yyyyMMdd; 0
// when the code does not start with a date.
int codeDay(const QString& code)
{
    if (code.size() <= 8)
        return 0;
    int day = 0;
    for (int i = 0; i < 8; ++i) {
        const char16_t c = code[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        day = day * 10 + (c - u'0');
    }
    return QDate(day / 10000, day / 100 % 100, day % 100).isValid() ? day : 0;
}

// A counter's day, "yyyy-MM-dd", as yyyyMMdd; 0 when it is no date.
int counterDay(const QString& date)
{
    const QDate d = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.year() * 10000 + d.month() * 100 + d.day() : 0;
}

QString dayText(int day)
{
    return QDate(day / 10000, day / 100 % 100, day % 100).toString(QStringLiteral("yyyy-MM-dd"));
}

// Codes are mostly digits ("00123", "2026030500001"): those are kept as numbers, their length
// folded in so that "01" and "1" stay apart, which a large register hashes much faster than
// text; anything else is kept as text.
qint64 digitsKey(const QString& code)
{
    if (code.isEmpty() || code.size() > 17)
        return -1;
    qint64 n = 0;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return -1;
        n = n * 10 + (u - u'0');
    }
    return n * 32 + code.size();
}

class CodeSet {
public:
    void reserve(qsizetype n) { numbers_.reserve(n); }
    // True when the code was not there yet.
    bool insert(const QString& code)
    {
        if (const qint64 k = digitsKey(code); k >= 0) {
            const qsizetype before = numbers_.size();
            numbers_.insert(k);
            return numbers_.size() != before;
        }
        const qsizetype before = texts_.size();
        texts_.insert(code);
        return texts_.size() != before;
    }
    bool contains(const QString& code) const
    {
        const qint64 k = digitsKey(code);
        return k >= 0 ? numbers_.contains(k) : texts_.contains(code);
    }
    void clear()
    {
        numbers_.clear();
        texts_.clear();
    }

private:
    QSet<qint64> numbers_;
    QSet<QString> texts_;
};

template <typename T>
class CodeMap {
public:
    T& operator[](const QString& code)
    {
        const qint64 k = digitsKey(code);
        return k >= 0 ? numbers_[k] : texts_[code];
    }
    T value(const QString& code) const
    {
        const qint64 k = digitsKey(code);
        return k >= 0 ? numbers_.value(k) : texts_.value(code);
    }

private:
    QHash<qint64, T> numbers_;
    QHash<QString, T> texts_;
};

// What the checks gather while the records go by: begin() with each table, then add() with
// each of its records.
class Checks {
public:
    void begin(const TableDef& def, const QString& file, int records)
    {
        def_ = &def;
        file_ = file;
        table_ = def.name == QLatin1String("Gomast")      ? Gomast
                 : def.name == QLatin1String("Pay")       ? Pay
                 : def.name == QLatin1String("Sales")     ? Sales
                 : def.name == QLatin1String("SalesCode") ? Counters
                                                          : Other;
        key_ = def.primaryKey.isEmpty() ? -1 : def.fieldIndex(def.primaryKey);
        numericKey_ = key_ >= 0 && def.fields[key_].isNumeric();
        keys_.clear();
        numbers_.clear();
        const char* code = codeField(def);
        code_ = code ? def.fieldIndex(QLatin1String(code)) : -1;
        codeName_ = code ? QLatin1String(code) : QString();
        codes_.clear();
        if (code_ >= 0)
            codes_.reserve(records);
        const auto at = [&](const char* field) { return def.fieldIndex(QLatin1String(field)); };
        gono_ = at("Gono");
        name_ = at("gName");
        outpay_ = at("Outpay");
        sumPay_ = at("SumPay");
        miPay_ = at("MiPay");
        salesCode_ = at("SalesCode");
        date_ = at("GDate");
        count_ = at("Cnt");
    }

    void add(const QVariantList& row, int record)
    {
        // A key the store keeps unique cannot come twice.
        if (key_ >= 0) {
            const QVariant& key = row[key_];
            bool twice = false;
            if (numericKey_ && !key.isNull()) {
                const qlonglong n = key.toLongLong();
                twice = numbers_.contains(n);
                numbers_.insert(n);
            } else if (const QString k = key.toString(); !k.isEmpty()) {
                twice = !keys_.insert(k);
            }
            if (twice)
                throw ImportError(QStringLiteral("%1 %2번째 레코드: %3 값 %4이(가) 두 번 나옵니다.")
                                      .arg(file_)
                                      .arg(record + 1)
                                      .arg(def_->primaryKey, key.toString()));
        }
        if (code_ >= 0) {
            const QString c = row[code_].toString();
            if (!c.isEmpty()) {
                if (!codes_.insert(c))
                    note(QStringLiteral("%1의 %2 중복").arg(def_->fileName, codeName_), c);
            }
        }
        switch (table_) {
        case Gomast:
            customers_.append({row[gono_].toString(), row[name_].toString(), row[outpay_].toDouble(), row[miPay_].toDouble()});
            break;
        case Pay: {
            hasPay_ = true;
            Sums& s = sums_[row[gono_].toString()];
            s.outpay += row[sumPay_].toDouble();
            s.mipay += row[miPay_].toDouble();
            const QString code = row[salesCode_].toString();
            if (const int day = codeDay(code)) {
                bool ok = false;
                const int n = QStringView(code).mid(8).toInt(&ok);
                if (ok) {
                    int& top = dayTop_[day];
                    top = std::max(top, n);
                }
            }
            break;
        }
        case Sales:
            lines_.append({row[salesCode_].toString(), record});
            break;
        case Counters:
            hasCounters_ = true;
            if (const int day = counterDay(row[date_].toString())) {
                int& c = counters_[day];
                c = std::max(c, int(row[count_].toLongLong()));
            }
            break;
        case Other:
            break;
        }
    }

    // The end of a table: the transaction codes stay for the sale lines.
    void end()
    {
        if (table_ == Pay)
            payCodes_ = std::move(codes_);
        codes_.clear();
        keys_.clear();
        numbers_.clear();
    }

    CheckReport report()
    {
        if (hasPay_) {
            for (const Customer& c : customers_) {
                const Sums s = sums_.value(c.gono);
                if (std::abs(s.outpay - c.outpay) >= 0.5 || std::abs(s.mipay - c.mipay) >= 0.5)
                    note(QStringLiteral("고객 누계가 거래 내역과 다름"),
                         QStringLiteral("%1 %2: 판매합계 %3 (거래 합 %4), 미수 %5 (거래 합 %6)")
                             .arg(c.gono, c.name, money(c.outpay), money(s.outpay), money(c.mipay), money(s.mipay)));
            }
        }
        for (const Line& l : lines_)
            if (!payCodes_.contains(l.code))
                note(QStringLiteral("거래가 없는 판매 내역"),
                     QStringLiteral("Sales.DB %1번째 레코드 (거래번호 %2)").arg(l.record + 1).arg(l.code));
        if (hasPay_ || hasCounters_) {
            QList<int> days = dayTop_.keys();
            std::sort(days.begin(), days.end());
            for (const int day : days) {
                const int cnt = counters_.value(day, 0);
                if (cnt < dayTop_[day])
                    note(QStringLiteral("날짜별 카운터가 그날의 거래번호보다 뒤처짐"),
                         QStringLiteral("%1: 카운터 %2, 가장 큰 번호 %3").arg(dayText(day)).arg(cnt).arg(dayTop_[day]));
            }
        }
        return report_;
    }

private:
    enum Table { Gomast, Pay, Sales, Counters, Other };
    struct Customer {
        QString gono, name;
        double outpay, mipay;
    };
    struct Sums {
        double outpay = 0, mipay = 0;
    };
    struct Line {
        QString code;
        int record;
    };

    static const char* codeField(const TableDef& def)
    {
        if (def.name == QLatin1String("Gomast")) return "Gono";
        if (def.name == QLatin1String("Sangpum")) return "SangCode";
        if (def.name == QLatin1String("Company")) return "Code";
        if (def.name == QLatin1String("Saunpum")) return "SaunCode";
        if (def.name == QLatin1String("GaeJung")) return "GaejungCode";
        if (def.name == QLatin1String("Pay")) return "SalesCode";
        if (def.name == QLatin1String("SalesCode")) return "GDate";
        return nullptr;
    }

    void note(const QString& title, const QString& example)
    {
        for (Finding& f : report_.findings) {
            if (f.title == title) {
                ++f.count;
                if (f.examples.size() < kExamples)
                    f.examples.append(example);
                return;
            }
        }
        report_.findings.append({title, 1, {example}});
    }

    // The table going by.
    const TableDef* def_ = nullptr;
    QString file_;
    Table table_ = Other;
    int key_ = -1;
    bool numericKey_ = false;
    CodeSet keys_;
    QSet<qlonglong> numbers_;
    int code_ = -1;
    QString codeName_;
    CodeSet codes_;
    int gono_ = -1, name_ = -1, outpay_ = -1, sumPay_ = -1, miPay_ = -1, salesCode_ = -1, date_ = -1, count_ = -1;

    // Over the tables.
    CheckReport report_;
    QList<Customer> customers_;
    CodeMap<Sums> sums_;
    CodeSet payCodes_;
    QHash<int, int> dayTop_;
    QHash<int, int> counters_;
    QList<Line> lines_;
    bool hasPay_ = false;
    bool hasCounters_ = false;
};

} // namespace

ImportStopped::ImportStopped() : ImportError(QStringLiteral("가져오기를 중지하였습니다. 자료는 바뀌지 않았습니다.")) {}

qint64 ImportPlan::totalRecords() const
{
    qint64 n = 0;
    for (const TableMapping& t : tables)
        n += t.records;
    return n;
}

QStringList ImportPlan::fieldNotes() const
{
    QStringList lines;
    for (const TableMapping& t : tables) {
        if (!t.unknownFields.isEmpty())
            lines.append(QStringLiteral("%1: 모르는 항목은 건너뜁니다 - %2")
                             .arg(QFileInfo(t.path).fileName(), t.unknownFields.join(QStringLiteral(", "))));
        if (!t.missingFields.isEmpty())
            lines.append(QStringLiteral("%1: 없는 항목은 비워 둡니다 - %2")
                             .arg(QFileInfo(t.path).fileName(), t.missingFields.join(QStringLiteral(", "))));
    }
    return lines;
}

QString CheckReport::text() const
{
    if (findings.isEmpty())
        return QStringLiteral("점검 결과: 이상 없음");
    QStringList lines{QStringLiteral("점검 결과:")};
    for (const Finding& f : findings) {
        lines.append(QStringLiteral("- %1: %2건").arg(f.title).arg(f.count));
        for (const QString& e : f.examples)
            lines.append(QStringLiteral("    %1").arg(e));
    }
    return lines.join(QLatin1Char('\n'));
}

ImportPlan planImport(const QString& folderOrZip)
{
    ImportPlan plan;
    plan.source = folderOrZip;
    const QFileInfo info(folderOrZip);
    if (info.isDir()) {
        plan.folder = info.absoluteFilePath();
    } else if (info.isFile()) {
        plan.unpacked = std::make_shared<QTemporaryDir>();
        if (!plan.unpacked->isValid())
            throw ImportError(QStringLiteral("임시 폴더를 만들 수 없습니다."));
        try {
            maintenance::ExtractArchive(info.absoluteFilePath(), plan.unpacked->path());
        } catch (const maintenance::ArchiveError& e) {
            throw ImportError(e.message());
        }
        plan.folder = plan.unpacked->path();
    } else {
        throw ImportError(QStringLiteral("가져올 폴더나 압축 파일이 없습니다: %1").arg(folderOrZip));
    }

    QHash<const TableDef*, QString> files;
    const QDir dir(plan.folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (!name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
            continue;
        const TableDef* def = findTable(name);
        if (!def)
            continue;
        if (files.contains(def))
            throw ImportError(QStringLiteral("같은 표의 파일이 둘 있습니다: %1, %2").arg(files[def], name));
        files.insert(def, name);
    }
    for (const TableDef& def : schemaTables()) {
        if (!files.contains(&def))
            continue;
        TableMapping m;
        m.def = &def;
        m.path = dir.filePath(files[&def]);
        ParadoxTable table(m.path);
        m.records = table.recordCount();
        m.sourceFields = table.fields();
        for (const FieldDef& f : def.fields) {
            int found = -1;
            for (int i = 0; i < m.sourceFields.size() && found < 0; ++i)
                if (m.sourceFields[i].name.compare(f.name, Qt::CaseInsensitive) == 0)
                    found = i;
            m.sourceIndex.append(found);
            if (found < 0)
                m.missingFields.append(f.name);
        }
        for (const SourceField& s : m.sourceFields)
            if (!def.field(s.name))
                m.unknownFields.append(s.name);
        plan.tables.append(m);
    }
    if (plan.tables.isEmpty())
        throw ImportError(QStringLiteral("가져올 표가 없습니다: %1").arg(folderOrZip));
    return plan;
}

CheckReport checkSource(const ImportPlan& plan, const ImportProgress& progress)
{
    Checks checks;
    for (int t = 0; t < plan.tables.size(); ++t) {
        const TableMapping& m = plan.tables[t];
        checks.begin(*m.def, QFileInfo(m.path).fileName(), m.records);
        readTable(m, t, progress, [&](const QVariantList& row, int record) { checks.add(row, record); });
        checks.end();
    }
    return checks.report();
}

QList<TableCount> tablesToReplace(const QSqlDatabase& db, const ImportPlan& plan, ImportScope scope)
{
    QSet<const TableDef*> brought;
    for (const TableMapping& m : plan.tables)
        brought.insert(m.def);
    QList<TableCount> tables;
    for (const TableDef& def : schemaTables()) {
        if (!brought.contains(&def) && (scope == ImportScope::BroughtTables || keptWhenAbsent(def)))
            continue;
        const qlonglong rows =
            store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(store::sharedTable(db, def))).toLongLong();
        if (rows > 0)
            tables.append({def.fileName, int(rows)});
    }
    return tables;
}

QString tableCountsText(const QList<TableCount>& tables)
{
    QStringList parts;
    for (const TableCount& t : tables)
        parts.append(QStringLiteral("%1 %2행").arg(t.table).arg(t.rows));
    return parts.join(QStringLiteral(", "));
}

QString storeHasDataMessage(const QList<TableCount>& tables)
{
    return QStringLiteral("지금 자료에 가져오면 바뀌는 표가 있습니다: %1.\r가져온 자료로 바꾸려면 바꾸기를 확인하세요.")
        .arg(tableCountsText(tables));
}

QList<TableCount> importInto(const QSqlDatabase& db, const ImportPlan& plan, bool replace, const ImportProgress& progress,
                             ImportScope scope)
{
    QList<TableCount> counts;
    Transaction tx(db);
    if (!replace) {
        if (const QList<TableCount> held = tablesToReplace(db, plan, scope); !held.isEmpty())
            throw ImportError(storeHasDataMessage(held));
    }
    QSet<const TableDef*> brought;
    for (const TableMapping& m : plan.tables)
        brought.insert(m.def);
    for (const TableDef& def : schemaTables())
        if (brought.contains(&def) || (scope == ImportScope::WholeStore && !keptWhenAbsent(def)))
            store::exec(db, QStringLiteral("DELETE FROM %1").arg(store::sharedTable(db, def)));
    Checks checks;
    for (int t = 0; t < plan.tables.size(); ++t) {
        const TableMapping& m = plan.tables[t];
        const TableDef& def = *m.def;
        const int numAt = def.fields.first().type == FieldType::AutoInc ? 0 : -1;
        qlonglong highest = 0;
        QList<QVariantList> unnumbered; // rows without a number get theirs after the highest
        // A file store builds a table's indexes faster from its rows at the end than row by row
        // (inside the transaction, so a failure brings them back as they were).
        const bool rebuildIndexes = store::engineOf(db) == store::Engine::Sqlite && m.records > 0;
        if (rebuildIndexes)
            for (const IndexDef& ix : def.indexes)
                store::exec(db, QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(store::sqlIndexName(def, ix)));
        store::RowWriter writer(db, def);
        checks.begin(def, QFileInfo(m.path).fileName(), m.records);
        readTable(m, t, progress, [&](const QVariantList& row, int record) {
            checks.add(row, record);
            if (numAt == 0 && row[0].isNull()) {
                unnumbered.append(row);
                return;
            }
            if (numAt == 0)
                highest = std::max(highest, row[0].toLongLong());
            writer.add(row);
        });
        for (QVariantList& row : unnumbered) {
            row[0] = ++highest;
            writer.add(row);
        }
        writer.flush();
        checks.end();
        if (rebuildIndexes)
            for (const IndexDef& ix : def.indexes)
                store::exec(db, store::createIndexSql(def, ix));
        if (numAt == 0)
            store::setLastNumber(db, def, std::max(highest, store::lastNumber(db, def)));
        store::ensureInitials(db, def);
        counts.append({def.fileName, m.records});
    }
    if (progress.checked && !progress.checked(checks.report()))
        throw ImportStopped();
    if (progress.stop && progress.stop())
        throw ImportStopped();
    tx.commit();
    return counts;
}

} // namespace kelda::import
