/*
 * Builds a shop database from a fixed random seed and recognises one built earlier.
 * generateShopData checks the sizes, removes the old store, lets bulkLoad fill bare tables and
 * index them over one raw SQLite connection, then reopens the store through the program's own
 * layer for the remaining tables and writes a stamp last. The Generator's steps share one random
 * stream and the days, products and customers held in memory, so their order counts: transactions
 * draw on products and customers and build up the totals that the customer rows are written from.
 * hasShopData compares the stamp and the highest row numbers.
 */
#include "shop_data.h"

#include "store/create_db.h"
#include "store/schema.h"
#include "store/store.h"
#include "text/text_utils.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelda::bench {
namespace {

// Bumped whenever the generated rows change, so cached data directories are made again.
constexpr int kFormat = 2;
const QString kStampName = QStringLiteral("shop-data.stamp");

// The years the transactions cover; birthdays and ages count from the last of them, so the
// same sizes give the same file on any day.
const QDate kFirstDay(2016, 1, 1);
// Included in the range, so with the leap years 2016, 2020 and 2024 there are 3,653 days.
const QDate kLastDay(2025, 12, 31);

// Point rates of a new store's settings: 10 % on cash, 5 % on card, at every level.
constexpr double kCashRate = 0.10;
// A sale of 10,000 won earns 1,000 points when paid in cash and 500 by card.
constexpr double kCardRate = 0.05;

// xoshiro256**: fast, and the same sequence on every platform (std distributions are not).
class Rng {
public:
    // Spreads one seed over the four state words with splitmix64. The state must not be all zero,
    // or next() would give 0 forever; the mixing maps different inputs to different outputs, so at
    // most one of the four words can be zero.
    explicit Rng(quint64 seed)
    {
        for (quint64& s : s_) {
            seed += 0x9E3779B97F4A7C15ULL;
            quint64 z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            s = z ^ (z >> 31);
        }
    }
    // The result comes from the state before it moves on. The order of the updates is part of the
    // algorithm: s_[1] takes in the already changed s_[2], and s_[0] the already changed s_[3].
    quint64 next()
    {
        const quint64 result = rotl(s_[1] * 5, 7) * 9;
        const quint64 t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // 0 <= result < n
    quint64 below(quint64 n) { return quint64((static_cast<unsigned __int128>(next()) * n) >> 64); }
    // Both ends are included, so between(3, 5) gives 3, 4 or 5. lo must not be greater than hi.
    int between(int lo, int hi) { return lo + int(below(quint64(hi - lo + 1))); }
    // Scales the top 53 bits, as many as a double holds exactly, to 0 <= result < 1. Callers
    // depend on 1 being out of reach: it would make a logarithm infinite and a product index run
    // past the end.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    // Takes one number from the stream whatever p is. Where a call stands behind && it is skipped
    // when the left side is false, so reordering such a condition changes all rows that follow.
    bool chance(double p) { return unit() < p; }
    // Gives a reference into the array. For an array written in the call itself, it is valid only
    // until the end of that full expression, so the value has to be used or copied there.
    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& items) { return items[below(N)]; }

private:
    // k must lie between 1 and 63, as a shift by 64 bits is undefined.
    static quint64 rotl(quint64 x, int k) { return (x << k) | (x >> (64 - k)); }
    quint64 s_[4];
};

// Picks by integer weights.
class Weighted {
public:
    // Keeps running sums instead of the weights: 10, 30, 60 become 10, 40, 100.
    explicit Weighted(std::initializer_list<int> weights)
    {
        int sum = 0;
        for (int w : weights)
            cumulative_.push_back(sum += w);
    }
    // Gives the index of the first running sum above a random r. With the sums 10, 40, 100, r = 9
    // gives 0, r = 10 gives 1 and r = 40 gives 2. r stays below the last sum, so the loop ends
    // inside the list; the weights must add up to more than zero.
    int pick(Rng& rng) const
    {
        const int r = int(rng.below(quint64(cumulative_.back())));
        int i = 0;
        while (cumulative_[size_t(i)] <= r)
            ++i;
        return i;
    }

private:
    std::vector<int> cumulative_;
};

// ---- text pieces ---------------------------------------------------------------------------

constexpr std::array<std::string_view, 40> kSurnames = {
    "김", "이", "박", "최", "정", "강", "조", "윤", "장", "임", "한", "오", "서", "신",
    "권", "황", "안", "송", "류", "전", "홍", "고", "문", "양", "손", "배", "백", "허",
    "유", "남", "심", "노", "하", "곽", "성", "차", "주", "우", "구", "민"};
// One weight for each entry of kSurnames, in the same order; nothing checks that the two lists
// stay equally long. The weights add up to 895, so the first surname comes up in 215 of 895 draws,
// about 24 %.
const Weighted kSurnameWeights{215, 147, 84, 47, 43, 23, 21, 21, 20, 17, 15, 15, 15, 15,
                               14,  14,  13, 13, 12, 11, 11, 9,  9,  9,  9,  8,  8,  6,
                               6,   5,   5,  4,  4,  4,  4,  4,  4,  4,  4,  3};
constexpr std::array<std::string_view, 20> kMaleFirst = {"민", "준", "서", "도", "현", "우", "지", "성", "재", "영",
                                                          "진", "동", "상", "정", "승", "건", "태", "유", "시", "한"};
constexpr std::array<std::string_view, 18> kMaleSecond = {"준", "호", "우", "민", "현", "수", "진", "훈", "석",
                                                           "빈", "원", "혁", "철", "환", "규", "영", "율", "성"};
constexpr std::array<std::string_view, 20> kFemaleFirst = {"서", "지", "수", "민", "예", "하", "윤", "은", "채", "다",
                                                            "혜", "미", "유", "소", "영", "현", "주", "나", "가", "연"};
constexpr std::array<std::string_view, 20> kFemaleSecond = {"연", "윤", "은", "아", "영", "희", "진", "현", "린", "원",
                                                             "경", "정", "빈", "서", "주", "미", "나", "숙", "자", "인"};

// post holds the first two digits of a postcode, to which the writers add three random ones, and
// area is the dialling prefix that phone() puts in front. One Region supplies address, postcode
// and telephone together, so that they agree.
struct Region {
    std::string_view sido, gugun, dong, post, area;
};
constexpr std::array<Region, 20> kRegions = {{
    {"서울특별시", "강남구", "역삼동", "06", "02"},
    {"서울특별시", "송파구", "잠실동", "05", "02"},
    {"서울특별시", "마포구", "서교동", "04", "02"},
    {"서울특별시", "노원구", "상계동", "01", "02"},
    {"서울특별시", "관악구", "봉천동", "08", "02"},
    {"부산광역시", "해운대구", "우동", "48", "051"},
    {"부산광역시", "부산진구", "부전동", "47", "051"},
    {"대구광역시", "수성구", "범어동", "42", "053"},
    {"인천광역시", "연수구", "송도동", "21", "032"},
    {"광주광역시", "서구", "치평동", "61", "062"},
    {"대전광역시", "유성구", "봉명동", "34", "042"},
    {"울산광역시", "남구", "삼산동", "44", "052"},
    {"경기도", "성남시 분당구", "정자동", "13", "031"},
    {"경기도", "수원시 영통구", "매탄동", "16", "031"},
    {"경기도", "고양시 일산동구", "장항동", "10", "031"},
    {"경기도", "용인시 수지구", "풍덕천동", "16", "031"},
    {"강원도", "춘천시", "효자동", "24", "033"},
    {"충청북도", "청주시 상당구", "용암동", "28", "043"},
    {"전라북도", "전주시 완산구", "효자동", "55", "063"},
    {"제주특별자치도", "제주시", "연동", "63", "064"},
}};
constexpr std::array<std::string_view, 8> kApartments = {"래미안", "자이", "푸르지오", "힐스테이트",
                                                         "e편한세상", "아이파크", "롯데캐슬", "더샵"};
constexpr std::array<std::string_view, 12> kHobbies = {"등산", "독서", "낚시", "골프", "요리", "여행",
                                                       "영화감상", "음악감상", "축구", "수영", "사진", "자전거"};
constexpr std::array<std::string_view, 12> kWorkplaces = {"삼성전자", "LG전자", "현대자동차", "SK텔레콤",
                                                          "국민은행", "신한은행", "한국전력", "KT",
                                                          "포스코", "롯데마트", "서울시청", "이마트"};
constexpr std::array<std::string_view, 6> kDepartments = {"영업부", "총무부", "인사부", "개발팀", "기획실", "재무팀"};
constexpr std::array<std::string_view, 6> kPositions = {"사원", "대리", "과장", "차장", "부장", "팀장"};
constexpr std::array<std::string_view, 5> kMailDomains = {"naver.com", "daum.net", "gmail.com", "hanmail.net",
                                                          "nate.com"};
constexpr std::array<std::string_view, 3> kLevels = {"VIP", "골드", "실버"};
// In the order of kLevels. The index drawn here is kept as Customer::level, and writeTransactions
// lets only levels 0 and 1 pay with points.
const Weighted kLevelWeights{10, 30, 60};
constexpr std::array<std::string_view, 7> kCardCompanies = {"BC카드", "국민카드", "신한카드", "삼성카드",
                                                            "현대카드", "롯데카드", "하나카드"};

// Supplier names and the first word of product names are both taken from here by supplier index,
// so a product carries the name of the supplier whose code it has.
constexpr std::array<std::string_view, 30> kMakers = {
    "농심", "오뚜기", "CJ제일제당", "롯데제과", "해태제과", "빙그레", "매일유업", "서울우유",
    "동원F&B", "풀무원", "대상", "삼양식품", "오리온", "크라운제과", "하이트진로", "롯데칠성음료",
    "코카콜라음료", "동서식품", "남양유업", "샘표식품", "아모레퍼시픽", "LG생활건강", "유한킴벌리",
    "깨끗한나라", "애경산업", "사조대림", "청정원", "하림", "동아오츠카", "광동제약"};
constexpr std::array<std::string_view, 6> kBranches = {"서울지점", "부산지점", "대구지점", "광주지점", "대전지점",
                                                       "경기지점"};
// The price is a starting point; writeProducts varies it between 80 % and 130 %.
struct Item {
    std::string_view name;
    int price;
};
constexpr std::array<Item, 32> kItems = {{
    {"라면", 850},       {"컵라면", 1200},    {"우유 1L", 2800},  {"요구르트", 1500}, {"과자", 1500},
    {"초코파이", 4800},  {"생수 2L", 1100},   {"콜라 1.5L", 2900}, {"사이다", 1800},  {"커피믹스", 12800},
    {"참치캔", 3200},    {"햄", 4500},        {"두부", 2200},     {"김치 1kg", 9800}, {"고추장", 7500},
    {"된장", 6800},      {"간장", 5900},      {"식용유", 6900},   {"밀가루", 3500},  {"설탕", 3200},
    {"쌀 10kg", 32000},  {"샴푸", 8900},      {"치약", 3900},     {"화장지", 15900}, {"세제", 11900},
    {"비누", 2500},      {"주스", 3500},      {"맥주", 2500},     {"소주", 1800},    {"아이스크림", 1500},
    {"즉석밥", 1300},    {"만두", 6900},
}};
// Each suffix brings its own leading space, so the empty first entry leaves the item name without
// a trailing blank.
constexpr std::array<std::string_view, 12> kVariants = {"", " 오리지널", " 매운맛", " 순한맛", " 대용량", " 미니",
                                                        " 골드", " 라이트", " 기획", " 프리미엄", " 실속", " 12입"};
// point is what the gift costs: it is booked as points used and taken off the customer's balance.
struct Gift {
    std::string_view code, name;
    double point;
};
constexpr std::array<Gift, 10> kGifts = {{
    {"SA0001", "장바구니", 3000},  {"SA0002", "텀블러", 10000},  {"SA0003", "우산", 8000},
    {"SA0004", "머그컵", 5000},    {"SA0005", "에코백", 5000},    {"SA0006", "보온병", 15000},
    {"SA0007", "수건 세트", 7000}, {"SA0008", "주방세제", 3000},  {"SA0009", "휴대용 선풍기", 12000},
    {"SA0010", "상품권 1만원", 10000},
}};

// ---- formatting without allocation ---------------------------------------------------------

// Appends a number zero-padded to width digits.
void appendPadded(std::string& out, qint64 value, int width)
{
    // Large enough for the longest 64-bit number, 20 characters with its sign, so the conversion
    // cannot fail and ec needs no look. The width is a minimum: 7 at width 3 becomes "007", while
    // 12345 stays whole. Zeros would land in front of a minus sign, so values should not be
    // negative.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    for (int pad = width - int(end - digits); pad > 0; --pad)
        out += '0';
    out.append(digits, end);
}

// Width 0 asks for no padding.
void appendNumber(std::string& out, qint64 value)
{
    appendPadded(out, value, 0);
}

std::string padded(qint64 value, int width)
{
    std::string s;
    appendPadded(s, value, width);
    return s;
}

// makeDays cuts year, month and day out of this text by position, so it has to stay in the form
// "2016-01-01".
std::string dateText(const QDate& d)
{
    return DateText(d).toStdString();
}

// Rounds won to tens, as shops price.
double roundTens(double won)
{
    // Halves go away from zero: 844 becomes 840 and 845 becomes 850.
    return std::round(won / 10.0) * 10.0;
}

// Adds the check digit to twelve digits, weighted 1 and 3 in turn from the left. For
// "880100000001" the sum is 8 + 24 + 3 + 3 = 38, so 2 is added to reach the next multiple of ten.
// The outer % 10 turns the 10 that a sum such as 40 would give into 0. The text must hold twelve
// digits, as the loop reads that many without looking at its length.
std::string ean13(std::string_view twelve)
{
    int sum = 0;
    for (size_t i = 0; i < 12; ++i)
        sum += (twelve[i] - '0') * (i % 2 == 0 ? 1 : 3);
    std::string code(twelve);
    code += char('0' + (10 - sum % 10) % 10);
    return code;
}

// The CP949 length of UTF-8 text of ASCII and Hangul: one byte each for ASCII, two for the rest.
int cp949Length(std::string_view utf8)
{
    // Counts lead bytes and passes over the continuation bytes, 0x80 to 0xBF. "김A" is four bytes
    // in UTF-8 and counts as 3.
    int n = 0;
    for (unsigned char c : utf8)
        if (c < 0x80)
            ++n;
        else if (c >= 0xC0)
            n += 2;
    return n;
}

// ---- SQLite ----------------------------------------------------------------------------------

[[noreturn]] void fail(sqlite3* db, const char* what)
{
    // SQLite owns the message and it goes away with the connection, so it is copied into the
    // exception before bulkLoad closes the handle.
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The statement itself becomes the start of the error message, which shows which of the many calls
// failed.
void execSql(sqlite3* db, const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_exec(db, utf8.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db, utf8.constData());
}

// Inserts into every field of a table but its row number, with the table's text widths
// checked on the way in, as the program's own entry would. Rows go in batches of many rows
// per statement, which saves most of SQLite's per-statement work; the values wait in the
// batch until it is written.
class Insert {
public:
    // A statement has this many parameters for each field, so a larger number has to stay within
    // SQLite's limit on parameters per statement.
    static constexpr int kBatchRows = 64;

    // Keeps a reference to the table and pointers to its fields, so the definition must outlive
    // this object. The AutoInc field is left out of the statement, which leaves the numbering of
    // the rows to SQLite.
    Insert(sqlite3* db, const TableDef& table) : db_(db), table_(table)
    {
        for (const FieldDef& f : table.fields)
            if (f.type != FieldType::AutoInc)
                fields_.push_back(&f);
        // Sized once for a full batch and reused for each one, so that adding rows allocates
        // nothing here.
        values_.resize(fields_.size() * kBatchRows);
        batch_ = prepare(kBatchRows);
    }
    ~Insert()
    {
        // Only releases the statements; rows that finish() has not written are dropped. rest_ is
        // still set here only when writing the last rows threw, and finalizing a null statement
        // does nothing.
        sqlite3_finalize(batch_);
        sqlite3_finalize(rest_);
    }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    // The parameter of a field; the hot loops look these up once.
    int param(const char* name) const
    {
        // Positions count from 1, as SQLite numbers its parameters. at() takes the 1 off again.
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i]->name == QLatin1String(name))
                return int(i) + 1;
        // A misspelt name, or that of the AutoInc field, stops the run here instead of filling
        // some other column.
        throw std::runtime_error(std::string("no field ") + name);
    }

    // Copies v into the batch's text, so the caller may reuse its string at once. For Text fields
    // the width is counted in CP949 bytes: a width of 10 holds five Hangul syllables or ten ASCII
    // letters. A longer text throws, which ends the whole generation, so the word lists above must
    // fit their columns.
    void text(int p, std::string_view v)
    {
        const FieldDef& f = *fields_[size_t(p - 1)];
        if (f.type == FieldType::Text && cp949Length(v) > f.width)
            throw std::runtime_error(table_.name.toStdString() + "." + f.name.toStdString() + " too long: "
                                     + std::string(v));
        Value& value = at(p);
        value.kind = Value::Text;
        // An offset and not a pointer, because text_ may move in memory as it grows.
        value.offset = text_.size();
        value.size = v.size();
        text_.append(v);
    }
    void number(int p, double v)
    {
        Value& value = at(p);
        value.kind = Value::Real;
        value.real = v;
    }
    void integer(int p, qint64 v)
    {
        Value& value = at(p);
        value.kind = Value::Int;
        value.integer = v;
    }
    void null(int p) { at(p).kind = Value::Null; }

    // The row is complete.
    void endRow()
    {
        // rows_ is both the number of complete rows and the index of the one being filled, so all
        // values of a row must be set before this call. write() puts it back to 0.
        if (++rows_ == kBatchRows)
            write(batch_);
    }
    // Writes the rows still waiting; call before the transaction ends.
    void finish()
    {
        // Nothing waits when the row count is a multiple of the batch size, and an INSERT without
        // rows would not be valid SQL.
        if (rows_ == 0)
            return;
        // The 64-row statement would also insert the unused slots, so the remainder gets a
        // statement of its own length. 130 rows make two full batches and one statement of 2 rows.
        rest_ = prepare(rows_);
        write(rest_);
        sqlite3_finalize(rest_);
        rest_ = nullptr;
    }

private:
    // kind says which of the other members counts; those left from an earlier use of the slot are
    // ignored. Text is held as a stretch of text_.
    struct Value {
        enum Kind : quint8 { Null, Text, Real, Int } kind = Null;
        double real = 0;
        qint64 integer = 0;
        size_t offset = 0, size = 0;
    };

    // Values lie row after row, in the order of the question marks in the statement: with 10
    // fields, parameter 3 of the third row is at index 22. Slots are not cleared between batches,
    // so each row has to set each of its fields, if only with null(); otherwise it would take over
    // what an earlier batch left there.
    Value& at(int p) { return values_[size_t(rows_) * fields_.size() + size_t(p - 1)]; }

    sqlite3_stmt* prepare(int rows)
    {
        // For two rows of three fields this builds INSERT INTO "T" ("a","b","c") VALUES
        // (?,?,?),(?,?,?).
        QStringList cols;
        for (const FieldDef* f : fields_)
            cols.append(u'"' + f->name + u'"');
        const QString row = u'(' + QStringList(qsizetype(fields_.size()), QStringLiteral("?")).join(u',') + u')';
        const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES %3")
                                   .arg(table_.name, cols.join(u','), QStringList(rows, row).join(u','))
                                   .toUtf8();
        sqlite3_stmt* stmt = nullptr;
        // The persistent flag tells SQLite that the statement will be kept and used many times.
        if (sqlite3_prepare_v3(db_, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(db_, "prepare insert");
        return stmt;
    }

    // stmt must have been prepared for exactly rows_ rows, since only that many are bound.
    void write(sqlite3_stmt* stmt)
    {
        const size_t count = size_t(rows_) * fields_.size();
        for (size_t i = 0; i < count; ++i) {
            const Value& v = values_[i];
            const int p = int(i) + 1;
            switch (v.kind) {
            case Value::Null: sqlite3_bind_null(stmt, p); break;
            // SQLITE_STATIC makes SQLite read straight from text_ without a copy, so text_ must
            // not change before the step is done. Its data pointer is never null, so an empty text
            // is stored as '' and not as NULL.
            case Value::Text: sqlite3_bind_text(stmt, p, text_.data() + v.offset, int(v.size), SQLITE_STATIC); break;
            case Value::Real: sqlite3_bind_double(stmt, p, v.real); break;
            case Value::Int: sqlite3_bind_int64(stmt, p, v.integer); break;
            }
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            fail(db_, "insert");
        // The statement has to be reset before its parameters can be bound again. Only then is the
        // text dropped; the old bindings still point into it, but they are all replaced before the
        // next step.
        sqlite3_reset(stmt);
        rows_ = 0;
        text_.clear();
    }

    sqlite3* db_;
    const TableDef& table_;
    std::vector<const FieldDef*> fields_;
    std::vector<Value> values_;
    std::string text_; // the batch's texts, one after the other
    int rows_ = 0;
    sqlite3_stmt* batch_ = nullptr;
    sqlite3_stmt* rest_ = nullptr;
};

// Turns an unknown table into an exception, so callers can use the result without a check.
const TableDef& tableDef(const char* name)
{
    const TableDef* t = findTable(QLatin1String(name));
    if (!t)
        throw std::runtime_error(std::string("no table ") + name);
    return *t;
}

// ---- the shop --------------------------------------------------------------------------------

struct Day {
    // Each form is made once per day, which spares the transaction loop formatting dates for each
    // row.
    std::string date;    // "2016-01-01"
    std::string month;   // "2016-01"
    std::string week;    // "금"
    std::string compact; // "20160101"
};

// A copy of what was stored, from which writeTransactions fills the sale lines, so that lines and
// product table agree. dcRate is a percentage.
struct Product {
    std::string comCode, code, barcode, name;
    double inPay = 0, danga = 0, dcRate = 0;
};

struct Customer {
    std::string name;
    int level = 0;
    // firstDay and lastDay are indexes into days_.
    int firstDay = 0;
    // -1 stands for no transaction yet; writeCustomers then leaves the last date empty.
    int lastDay = -1;
    // Running totals, changed by each transaction of the customer. miPay is what the customer
    // owes, and goes below zero after a payment in advance.
    double visits = 0, outpay = 0, miPay = 0, bonus = 0;
};

class Generator {
public:
    // The fixed seed starts each run at the same point of the random sequence.
    Generator(sqlite3* db, const ShopDataSize& size) : db_(db), size_(size), rng_(0x4B656C6461ULL) {}

    // Products and customers must exist before the transactions that draw on them, while the day
    // counters and customer rows come after, because the transactions work out their figures.
    // Moving a step, or adding a random draw to one, shifts the stream for all that follow and
    // calls for a new kFormat.
    void run()
    {
        makeDays();
        writeSuppliers();
        writeProducts();
        writeGifts();
        makeCustomers();
        writeTransactions();
        writeDayCounters();
        writeCustomers();
    }

private:
    // Takes an index from 0, while customer numbers start at 1: index 0 is "00001" in a shop of
    // 2,000 customers and "0000001" in one of a million.
    std::string gono(qint64 index) const { return padded(index + 1, gonoWidth(size_.customers)); }

    void makeDays()
    {
        for (QDate d = kFirstDay; d <= kLastDay; d = d.addDays(1)) {
            Day day;
            day.date = dateText(d);
            day.month = day.date.substr(0, 7);
            day.week = WeekdayName(d).toStdString();
            // Picks the digits around the dashes: "2016-01-01" becomes "20160101", the start of
            // the day's transaction codes.
            day.compact = day.date.substr(0, 4) + day.date.substr(5, 2) + day.date.substr(8, 2);
            days_.push_back(std::move(day));
        }
    }

    void writeSuppliers()
    {
        Insert ins(db_, tableDef("Company"));
        const int pCode = ins.param("Code"), pSangho = ins.param("Sangho"), pSaNo = ins.param("SaNo"),
                  pUptae = ins.param("Uptae"), pJongmok = ins.param("Jongmok"), pCeo = ins.param("CeoName"),
                  pPost = ins.param("Post"), pJuso1 = ins.param("Juso1"), pJuso2 = ins.param("Juso2"),
                  pDamdang = ins.param("Damdang"), pTel = ins.param("Tel"), pFax = ins.param("Fax"),
                  pHp = ins.param("Hp"), pBank = ins.param("Bank"), pOnlineNo = ins.param("OnlineNo"),
                  pOnlineName = ins.param("OnlineName"), pMemo = ins.param("Memo");
        for (int i = 0; i < size_.suppliers; ++i) {
            const std::string code = padded(1001 + i, 4);
            std::string sangho(kMakers[size_t(i) % kMakers.size()]);
            // The first 30 suppliers have the plain names. From index 30 on a branch is added, one
            // branch for each further round: 30 to 59 take the first, 60 to 89 the second. Names
            // repeat from index 210, but the codes stay different.
            if (size_t(i) >= kMakers.size()) {
                sangho += ' ';
                sangho += kBranches[(size_t(i) / kMakers.size() - 1) % kBranches.size()];
            }
            const Region& r = rng_.pick(kRegions);
            std::string saNo = padded(rng_.between(101, 899), 3) + "-" + padded(rng_.between(10, 99), 2) + "-"
                + padded(rng_.between(10000, 99999), 5);
            const std::string ceo = personName(rng_.chance(0.7));
            const std::string damdang = personName(rng_.chance(0.5));
            const std::string juso1 = std::string(r.sido) + " " + std::string(r.gugun) + " " + std::string(r.dong);
            const std::string juso2 = padded(rng_.between(1, 999), 0) + "-" + padded(rng_.between(1, 99), 0);
            const std::string post = std::string(r.post) + padded(rng_.between(0, 999), 3);
            const std::string tel = phone(r.area), fax = phone(r.area), hp = mobile();
            const std::string account = padded(rng_.between(100, 999), 3) + "-" + padded(rng_.between(10, 99), 2)
                + "-" + padded(rng_.between(100000, 999999), 6);
            ins.text(pCode, code);
            ins.text(pSangho, sangho);
            ins.text(pSaNo, saNo);
            ins.text(pUptae, "제조");
            ins.text(pJongmok, "식품");
            ins.text(pCeo, ceo);
            ins.text(pPost, post);
            ins.text(pJuso1, juso1);
            ins.text(pJuso2, juso2);
            ins.text(pDamdang, damdang);
            ins.text(pTel, tel);
            ins.text(pFax, fax);
            ins.text(pHp, hp);
            // The array lives until the end of this statement, which is long enough, as text()
            // copies the chosen name.
            ins.text(pBank, rng_.pick(std::array<std::string_view, 4>{"국민은행", "신한은행", "우리은행", "농협"}));
            ins.text(pOnlineNo, account);
            ins.text(pOnlineName, ceo);
            ins.null(pMemo);
            ins.endRow();
        }
        ins.finish();
    }

    void writeProducts()
    {
        Insert ins(db_, tableDef("Sangpum"));
        const int pCom = ins.param("ComCode"), pCode = ins.param("SangCode"), pBar = ins.param("BarCode"),
                  pName = ins.param("SangName"), pIn = ins.param("InPay"), pDanga = ins.param("Danga"),
                  pDc = ins.param("DcRate"), pJaego = ins.param("Jaego"), pSafe = ins.param("SafeJaego"),
                  pPrn = ins.param("Prnstatus");
        // Keeps the divisions below defined. With no suppliers there are no products either,
        // because generateShopData refuses that combination.
        const int suppliers = std::max(1, size_.suppliers);
        for (int i = 0; i < size_.products; ++i) {
            Product p;
            // Deals the products out in turn: with 3 suppliers, products 0 to 5 go to suppliers 0,
            // 1, 2, 0, 1, 2 with the serials 1, 1, 1, 2, 2, 2. Product 4 thus gets the code
            // "100200002". Supplier and serial together make the code unique.
            const int supplier = i % suppliers;
            const int serial = i / suppliers + 1;
            p.comCode = padded(1001 + supplier, 4);
            p.code = p.comCode + padded(serial, 5);
            // 3 + 4 + 5 digits give the twelve that ean13 needs, which holds as long as supplier
            // numbers and serials keep within the limits generateShopData sets.
            p.barcode = ean13("880" + padded(1000 + supplier, 4) + padded(serial, 5));
            const Item& item = rng_.pick(kItems);
            p.name = std::string(kMakers[size_t(supplier) % kMakers.size()]) + " " + std::string(item.name)
                + std::string(rng_.pick(kVariants));
            // An item of 1,500 won sells for 1,200 to 1,950. The cost on the next line is 60 to 80
            // % of that, so a sale leaves a margin even after the largest discount rate, 20 %,
            // apart from the rounding to tens.
            p.danga = roundTens(item.price * (0.8 + 0.5 * rng_.unit()));
            p.inPay = roundTens(p.danga * (0.6 + 0.2 * rng_.unit()));
            p.dcRate = rng_.chance(0.15) ? double(rng_.pick(std::array<int, 3>{5, 10, 20})) : 0.0;
            ins.text(pCom, p.comCode);
            ins.text(pCode, p.code);
            ins.text(pBar, p.barcode);
            ins.text(pName, p.name);
            ins.number(pIn, p.inPay);
            ins.number(pDanga, p.danga);
            ins.number(pDc, p.dcRate);
            ins.integer(pJaego, rng_.between(0, 200));
            ins.integer(pSafe, 10);
            ins.integer(pPrn, 0);
            ins.endRow();
            // The move empties p, so it has to follow the last use of its texts.
            products_.push_back(std::move(p));
        }
        ins.finish();
    }

    void writeGifts()
    {
        Insert ins(db_, tableDef("Saunpum"));
        const int pCode = ins.param("SaunCode"), pName = ins.param("SaunName"), pPoint = ins.param("Point");
        for (const Gift& g : kGifts) {
            ins.text(pCode, g.code);
            ins.text(pName, g.name);
            ins.number(pPoint, g.point);
            ins.endRow();
        }
        ins.finish();
    }

    std::string personName(bool male)
    {
        // A given name is two syllables drawn on their own, from lists that differ by sex. The
        // lists allow 360 male and 400 female combinations, so names repeat among many customers
        // and cannot serve as a key.
        std::string name(kSurnames[size_t(kSurnameWeights.pick(rng_))]);
        name += male ? rng_.pick(kMaleFirst) : rng_.pick(kFemaleFirst);
        name += male ? rng_.pick(kMaleSecond) : rng_.pick(kFemaleSecond);
        return name;
    }

    std::string phone(std::string_view area)
    {
        std::string s(area);
        s += '-';
        // The middle part is not padded and so has three or four digits; only the last part is
        // filled up, as in "02-345-0067".
        appendNumber(s, rng_.between(200, 9999));
        s += '-';
        appendPadded(s, rng_.between(0, 9999), 4);
        return s;
    }

    std::string mobile()
    {
        std::string s = "010-";
        appendPadded(s, rng_.between(2000, 9999), 4);
        s += '-';
        appendPadded(s, rng_.between(0, 9999), 4);
        return s;
    }

    // Customers are numbered in the order they registered, spread over the years.
    void makeCustomers()
    {
        const qint64 n = size_.customers;
        const qint64 dayCount = qint64(days_.size());
        customers_.resize(size_t(n));
        registered_.assign(days_.size(), 0);
        for (qint64 i = 0; i < n; ++i) {
            Customer& c = customers_[size_t(i)];
            c.level = kLevelWeights.pick(rng_);
            // Spreads the customers evenly: with 1,000 of them over 3,653 days, customer 500
            // registers on day 1826. The day never falls as i grows, so the customers known by
            // some day are exactly the first ones in the vector. With no customers the loop, and
            // with it the division by n, does not run.
            c.firstDay = int(i * dayCount / n);
            ++registered_[size_t(c.firstDay)];
        }
        // Turns the counts of each day into running totals: 2, 0, 1 becomes 2, 2, 3.
        for (size_t d = 1; d < registered_.size(); ++d)
            registered_[d] += registered_[d - 1];
    }

    // Pay rows in date order, each followed by its sale lines; customer totals follow the
    // rules a sale, return, receivable payment or gift applies.
    void writeTransactions()
    {
        // The order ties three lists together: the values index kKindNames and are drawn by
        // position from kindWeights.
        enum Kind : quint8 { Sale, Return, Payment, GiftKind };
        const qint64 payCount = size_.pays;
        const qint64 dayCount = qint64(days_.size());
        // All kinds are drawn before the first row is written, because sharing out the lines needs
        // to know how many sales and gifts are still to come. Of 100 rows about 88 are sales, 3
        // returns, 4 payments and 5 gifts.
        std::vector<quint8> kinds(static_cast<size_t>(payCount));
        qint64 saleRows = 0, giftRows = 0;
        const Weighted kindWeights{88, 3, 4, 5};
        for (quint8& k : kinds) {
            k = quint8(kindWeights.pick(rng_));
            saleRows += k == Sale || k == Return;
            giftRows += k == GiftKind;
        }
        // The lines still to be handed out; the loop has to bring this to exactly zero.
        qint64 linesLeft = size_.lines;

        Insert pay(db_, tableDef("Pay"));
        const int pGjong = pay.param("Gjong"), pGono = pay.param("Gono"), pDate = pay.param("GDate"),
                  pMonth = pay.param("GMonth"), pWeek = pay.param("GWeek"), pTime = pay.param("GTime"),
                  pCode = pay.param("SalesCode"), pInSum = pay.param("InSumPay"), pSum = pay.param("SumPay"),
                  pDc = pay.param("DcPay"), pCash = pay.param("CashPay"), pCredit = pay.param("CreditPay"),
                  pMi = pay.param("MiPay"), pUse = pay.param("UsePoint"), pBonus = pay.param("BonusPoint"),
                  pNet = pay.param("NetPay"), pBigo = pay.param("Bigo"), pCardSa = pay.param("CardSa");
        Insert line(db_, tableDef("Sales"));
        const int lCode = line.param("SalesCode"), lGjong = line.param("Gjong"), lGono = line.param("Gono"),
                  lDate = line.param("GDate"), lMonth = line.param("GMonth"), lWeek = line.param("GWeek"),
                  lTime = line.param("GTime"), lSang = line.param("SangCode"), lBar = line.param("Barcode"),
                  lName = line.param("SangName"), lIn = line.param("InPay"), lDanga = line.param("Danga"),
                  lSu = line.param("Su"), lDc = line.param("DcPay"), lSum = line.param("SumPay");

        dayCounts_.assign(days_.size(), 0);
        std::string gonoText, code, time, bigo;
        struct Line {
            // Points into products_, which no longer changes once writeProducts is done.
            const Product* product;
            int su;
            double dc;
        };
        std::vector<Line> cart;
        static constexpr std::array<std::string_view, 4> kKindNames = {"판매", "반품", "입금", "사은"};

        qint64 dayStart = 0;
        int currentDay = -1;
        qint64 dayRows = 0;
        for (qint64 i = 0; i < payCount; ++i) {
            // Shares the rows evenly among the days, in date order. With 10 rows and 4 days, rows
            // 0 to 2 fall on day 0, rows 3 and 4 on day 1.
            const int day = int(i * dayCount / payCount);
            if (day != currentDay) {
                currentDay = day;
                dayStart = i;
                // The first row of the next day, rounded up, less the first of this one. For 10
                // rows and 4 days, day 0 gets 3 - 0 = 3 rows and day 1 gets 5 - 3 = 2. The time of
                // day below divides by this number.
                dayRows = ((day + 1) * payCount + dayCount - 1) / dayCount - dayStart;
                if (dayRows < 1)
                    dayRows = 1;
            }
            const Day& d = days_[size_t(day)];
            const qint64 k = i - dayStart;
            // Counts from 1 within each day and ends the transaction code, so the first one is
            // "2016010100001". writeDayCounters stores the last number reached.
            const int counter = ++dayCounts_[size_t(day)];
            code = d.compact;
            appendPadded(code, counter, 5);
            // k stays below dayRows, so the time rises through the day and never reaches 22:00.
            // Three rows come at 09:00, 13:20 and 17:40.
            const int minute = 9 * 60 + int(k * 13 * 60 / dayRows); // open 09:00 to 22:00
            time.clear();
            appendPadded(time, minute / 60, 2);
            time += ':';
            appendPadded(time, minute % 60, 2);

            // A customer who had registered by that day; regulars from the early years come more.
            const qint64 known = std::max<qint64>(1, registered_[size_t(day)]);
            // Any of the first "known" customers is equally likely; this works because the vector
            // is in order of registration. Without customers who is -1, c is null and the
            // transaction carries an empty customer number.
            const qint64 who = customers_.empty() ? -1 : qint64(rng_.below(quint64(known)));
            Customer* c = who >= 0 ? &customers_[size_t(who)] : nullptr;
            gonoText = who >= 0 ? gono(who) : std::string();

            const Kind kind = Kind(kinds[size_t(i)]);
            int lineCount = 0;
            if (kind == Sale || kind == Return) {
                // Spread what is left of the lines over the sales left, about evenly on average.
                const qint64 forSales = std::max<qint64>(0, linesLeft - giftRows);
                // The last sale or return takes all that is left, which makes the total come out
                // exactly.
                if (saleRows == 1) {
                    lineCount = int(forSales);
                } else {
                    // Most baskets are small, a few are large: 1 + a geometric count.
                    const double mean = double(forSales) / double(saleRows);
                    // -log1p(-u) is an exponential draw with mean 1. Cutting it to a whole number
                    // loses about half a line, hence mean - 0.5 on top of the fixed first line.
                    // With 300 lines for 100 sales the mean is 3 and the factor 2.5: u = 0.5 gives
                    // 0.69 * 2.5 = 1.73, so 1 + 1 = 2 lines. The cap of 8 * mean keeps a rare draw
                    // from using up the budget.
                    const double extra = std::max(0.0, mean - 0.5);
                    qint64 n = 1 + std::min(qint64(-std::log1p(-rng_.unit()) * extra), qint64(8 * mean));
                    // Leaves at least one line for each sale still to come. When there are fewer
                    // lines than sales this can give 0, and the sale is then written without lines
                    // or amounts.
                    n = std::min(n, std::max<qint64>(0, forSales - (saleRows - 1)));
                    lineCount = int(n);
                }
                --saleRows;
            } else if (kind == GiftKind) {
                // A gift takes one line while there are any. The sales leave these alone, because
                // forSales holds back one line for each gift still to come.
                lineCount = linesLeft > 0 ? 1 : 0;
                --giftRows;
            }
            linesLeft -= lineCount;

            double inSum = 0, sum = 0, dc = 0, cash = 0, credit = 0, mi = 0, use = 0, bonus = 0, net = 0;
            bool costSet = true;
            std::string_view cardSa;
            bigo.clear();
            cart.clear();
            const Gift* gift = nullptr;
            // Sale and return are worked out alike in positive amounts; the sign is applied once
            // at the end.
            const double sign = kind == Return ? -1.0 : 1.0;

            if (kind == Sale || kind == Return) {
                // products_ can be empty only when no lines were asked for, so the basket always
                // gets lineCount entries.
                for (int j = 0; j < lineCount && !products_.empty(); ++j) {
                    // Some products sell far more than others.
                    const double u = rng_.unit();
                    // Squaring u favours low indexes: u below 0.5 lands in the first quarter of
                    // the products, which thus gets half of the sales.
                    const Product& p = products_[size_t(u * u * double(products_.size()))];
                    const double r = rng_.unit();
                    // 70 % of the lines are for one piece, 20 % for two and 10 % for three to
                    // five.
                    const int su = r < 0.7 ? 1 : r < 0.9 ? 2 : rng_.between(3, 5);
                    // The discount is for the whole line and not for one piece: 2 pieces at 1,500
                    // won with 5 % off give 150.
                    const double lineDc = p.dcRate > 0 ? roundTens(p.danga * su * p.dcRate / 100.0) : 0.0;
                    cart.push_back({&p, su, lineDc});
                    inSum += p.inPay * su;
                    sum += p.danga * su;
                    dc += lineDc;
                }
                const double due = sum - dc;
                // Only the upper two levels with at least 1,000 points pay with them, in whole
                // points and never more than is due.
                if (kind == Sale && c && c->level < 2 && c->bonus >= 1000 && rng_.chance(0.05))
                    use = std::min(std::floor(c->bonus), due);
                // The entire rest goes on account, so nothing is left for cash or card.
                if (kind == Sale && c && rng_.chance(0.05))
                    mi = due - use;
                // One of cash and credit takes what remains, so points, receivable, cash and card
                // together always make up the amount due.
                if (rng_.chance(0.55)) {
                    credit = due - use - mi;
                    cardSa = rng_.pick(kCardCompanies);
                } else {
                    cash = due - use - mi;
                }
                // Only money paid now earns points; what goes on account earns them when a later
                // payment settles it.
                bonus = cash * kCashRate + credit * kCardRate;
                // The amount due less the cost of the goods. How it is paid plays no part.
                net = sum - dc - inSum;
                if (!cart.empty()) {
                    bigo = cart.front().product->name;
                    // A basket of three is described by its first product and "외 2 종", the count
                    // leaving out the one named.
                    if (cart.size() > 1) {
                        bigo += " 외 ";
                        appendNumber(bigo, qint64(cart.size()) - 1);
                        bigo += " 종";
                    }
                }
                // A return turns all amounts round, including the points, so it takes back the
                // points the money had earned.
                inSum *= sign, sum *= sign, dc *= sign, cash *= sign, credit *= sign, mi *= sign, use *= sign,
                    bonus *= sign, net *= sign;
            } else if (kind == Payment) {
                costSet = false;
                // Customers settle what they owe in the order they ran it up; with nothing
                // owed, a customer pays in advance.
                while (!owing_.empty() && customers_[size_t(owing_.front())].miPay <= 0)
                    owing_.pop_front();
                // The customer at the head of the queue takes the place of the one drawn above.
                // The number written to the rows has to change along with c, or the payment would
                // be booked to one customer and shown for another.
                if (!owing_.empty()) {
                    c = &customers_[size_t(owing_.front())];
                    gonoText = gono(owing_.front());
                    owing_.pop_front();
                }
                // A debt is paid in full, which brings miPay back to zero and fits the removal
                // from the queue. Otherwise it is an advance of 10,000 to 100,000 won in steps of
                // 10,000.
                const double amount = c && c->miPay > 0 ? c->miPay : double(rng_.between(1, 10) * 10000);
                if (rng_.chance(0.7)) {
                    cash = amount;
                } else {
                    credit = amount;
                    cardSa = rng_.pick(kCardCompanies);
                }
                // Negative, because a payment lowers the receivable by what was paid.
                mi = -(cash + credit + use);
                bonus = cash * kCashRate + credit * kCardRate - use;
                bigo = "미수금 입금";
            } else {
                costSet = false;
                gift = &rng_.pick(kGifts);
                use = gift->point;
                bigo = gift->name;
            }

            pay.text(pGjong, kKindNames[kind]);
            pay.text(pGono, gonoText);
            pay.text(pDate, d.date);
            pay.text(pMonth, d.month);
            pay.text(pWeek, d.week);
            pay.text(pTime, time);
            pay.text(pCode, code);
            // Payments and gifts have no cost of goods, which is stored as NULL and so differs
            // from a cost of 0.
            if (costSet)
                pay.number(pInSum, inSum);
            else
                pay.null(pInSum);
            pay.number(pSum, sum);
            pay.number(pDc, dc);
            pay.number(pCash, cash);
            pay.number(pCredit, credit);
            pay.number(pMi, mi);
            pay.number(pUse, use);
            pay.number(pBonus, bonus);
            pay.number(pNet, net);
            pay.text(pBigo, bigo);
            pay.text(pCardSa, cardSa);
            pay.endRow();

            // Fills the fields that each line shares with its pay row; the transaction code is
            // what ties the two together.
            auto lineHead = [&] {
                line.text(lCode, code);
                line.text(lGjong, kKindNames[kind]);
                line.text(lGono, gonoText);
                line.text(lDate, d.date);
                line.text(lMonth, d.month);
                line.text(lWeek, d.week);
                line.text(lTime, time);
            };
            for (const Line& l : cart) {
                lineHead();
                line.text(lSang, l.product->code);
                // Returned lines have an empty barcode.
                line.text(lBar, kind == Return ? std::string_view() : std::string_view(l.product->barcode));
                line.text(lName, l.product->name);
                line.number(lIn, l.product->inPay);
                line.number(lDanga, l.product->danga);
                // On a return the quantity is negative while the unit prices stay positive.
                line.integer(lSu, qint64(sign) * l.su);
                line.number(lDc, sign * l.dc);
                // The amount before discount, so over a transaction the lines add up to its
                // SumPay, and their DcPay to its DcPay.
                line.number(lSum, sign * l.product->danga * l.su);
                line.endRow();
            }
            // A gift's line has no price and no quantity; its points stand in SumPay.
            if (gift && lineCount > 0) {
                lineHead();
                line.text(lSang, gift->code);
                line.text(lBar, {});
                line.text(lName, gift->name);
                line.number(lIn, 0);
                line.number(lDanga, 0);
                line.integer(lSu, 0);
                line.number(lDc, 0);
                line.number(lSum, gift->point);
                line.endRow();
            }

            if (c) {
                // Counts the turnover before discount; sum is negative for a return and takes its
                // part off again.
                if (kind == Sale || kind == Return)
                    c->outpay += sum;
                // A sale adds the points earned less those used: 500 earned and 1,000 used change
                // the balance by -500. For a payment the points used are already taken off in
                // bonus, and a gift only costs points.
                c->bonus += kind == GiftKind ? -use : bonus - (kind == Payment ? 0 : use);
                // Queued only on the step from nothing owed to something owed, so a customer with
                // several open sales stands in the queue once. The test needs the balance from
                // before mi is added.
                if (c->miPay <= 0 && c->miPay + mi > 0)
                    owing_.push_back(qint64(c - customers_.data()));
                c->miPay += mi;
                // Counts days with a transaction and not transactions, which works because the
                // rows are made in date order.
                if (day > c->lastDay) {
                    c->visits += 1;
                    c->lastDay = day;
                }
            }
        }
        // Both tables may still have rows waiting in their batches, and the Insert objects would
        // drop them on leaving this function.
        pay.finish();
        line.finish();
        // The last sale takes whatever remains, so lines are left over only when none of the drawn
        // kinds was a sale or return, as may happen with very few transactions.
        if (linesLeft > 0)
            throw std::runtime_error("not enough sales to hold the lines");
    }

    void writeDayCounters()
    {
        Insert ins(db_, tableDef("SalesCode"));
        const int pDate = ins.param("GDate"), pCnt = ins.param("Cnt");
        for (size_t d = 0; d < days_.size(); ++d) {
            // A day without transactions gets no counter row.
            if (dayCounts_.empty() || dayCounts_[d] == 0)
                continue;
            ins.text(pDate, days_[d].date);
            ins.integer(pCnt, dayCounts_[d]);
            ins.endRow();
        }
        ins.finish();
    }

    void writeCustomers()
    {
        Insert ins(db_, tableDef("Gomast"));
        const int pGono = ins.param("Gono"), pName = ins.param("gName"), pLevel = ins.param("gLevel"),
                  pBirth = ins.param("BirthDay"), pBEm = ins.param("BEm"), pYBirth = ins.param("YbirthDay"),
                  pMarry = ins.param("MarryDay"), pMEm = ins.param("MEm"), pYMarry = ins.param("YMarryDay"),
                  pSex = ins.param("Sex"), pNai = ins.param("Nai"), pPost1 = ins.param("Post1"),
                  pJuso11 = ins.param("Juso11"), pJuso12 = ins.param("Juso12"), pTel1 = ins.param("Tel1"),
                  pHand = ins.param("HandPhone"), pCompany = ins.param("Company"), pBuseo = ins.param("Buseo"),
                  pJikwi = ins.param("Jikwi"), pPost2 = ins.param("Post2"), pJuso21 = ins.param("Juso21"),
                  pJuso22 = ins.param("Juso22"), pTel2 = ins.param("Tel2"), pFax = ins.param("Fax"),
                  pChuimi = ins.param("Chuimi"), pIssue = ins.param("IssueCnt"), pIncount = ins.param("Incount"),
                  pOutpay = ins.param("Outpay"), pMiPay = ins.param("MiPay"), pBonus = ins.param("BonusJanPay"),
                  pFirst = ins.param("FirstDate"), pLast = ins.param("LastDate"), pDmyn = ins.param("Dmyn"),
                  pDmto = ins.param("Dmto"), pDamdang = ins.param("DamdangName"), pEmail = ins.param("Email"),
                  pMemo = ins.param("Memo");
        const int refYear = kLastDay.year();
        for (size_t i = 0; i < customers_.size(); ++i) {
            const Customer& c = customers_[i];
            const bool male = rng_.chance(0.45);
            const std::string number = gono(qint64(i));
            const std::string name = personName(male);

            // Birthdays start on 1950-01-01 and reach into December 2004, which makes the
            // customers 21 to 75 years old by the last year.
            const QDate birth = kFirstDay.addYears(-66).addDays(qint64(rng_.below(365 * 55)));
            const bool lunar = rng_.chance(0.2);
            const std::string birthText = dateText(birth);
            const std::string yBirth = dateText(thisYears(birth, refYear, lunar));
            const QDate marry = birth.addYears(rng_.between(24, 35)).addDays(rng_.between(0, 364));
            // A wedding that would fall after the last day did not take place, so young customers
            // are single more often.
            const bool married = marry <= kLastDay && rng_.chance(0.55);
            const bool marryLunar = married && rng_.chance(0.1);
            const std::string marryText = married ? dateText(marry) : std::string();
            const std::string yMarry = married ? dateText(thisYears(marry, refYear, marryLunar)) : std::string();

            const Region& r = rng_.pick(kRegions);
            const std::string post1 = std::string(r.post) + padded(rng_.between(0, 999), 3);
            const std::string juso11 = std::string(r.sido) + " " + std::string(r.gugun) + " " + std::string(r.dong);
            std::string juso12;
            if (rng_.chance(0.6)) {
                // Floor and flat run together as on a door plate: floor 3 and flat 2 give "302".
                juso12 = std::string(rng_.pick(kApartments)) + "아파트 " + padded(rng_.between(101, 115), 3) + "동 "
                    + padded(rng_.between(1, 25), 0) + padded(rng_.between(1, 4), 2) + "호";
            } else {
                juso12 = padded(rng_.between(1, 999), 0) + "-" + padded(rng_.between(1, 99), 0) + "번지";
            }
            const std::string tel1 = rng_.chance(0.5) ? phone(r.area) : std::string();
            const std::string hand = mobile();
            // One draw decides all four workplace fields, so they are either all filled or all
            // empty.
            const bool working = rng_.chance(0.3);
            std::string company, buseo, jikwi, tel2;
            if (working) {
                company = rng_.pick(kWorkplaces);
                buseo = rng_.pick(kDepartments);
                jikwi = rng_.pick(kPositions);
                tel2 = phone(r.area);
            }
            std::string email;
            if (rng_.chance(0.4)) {
                // Built from the customer number, which makes each address different.
                email = "user" + number + "@";
                email += rng_.pick(kMailDomains);
            }
            const std::string hobby = rng_.chance(0.5) ? std::string(rng_.pick(kHobbies)) : std::string();

            ins.text(pGono, number);
            ins.text(pName, name);
            ins.text(pLevel, kLevels[size_t(c.level)]);
            ins.text(pBirth, birthText);
            ins.text(pBEm, lunar ? "음" : "양");
            ins.text(pYBirth, yBirth);
            ins.text(pMarry, marryText);
            ins.text(pMEm, married ? (marryLunar ? "음" : "양") : "");
            ins.text(pYMarry, yMarry);
            ins.text(pSex, male ? "남" : "여");
            // The difference of the years alone, whether or not the birthday has passed.
            ins.integer(pNai, refYear - birth.year());
            ins.text(pPost1, post1);
            ins.text(pJuso11, juso11);
            ins.text(pJuso12, juso12);
            ins.text(pTel1, tel1);
            ins.text(pHand, hand);
            ins.text(pCompany, company);
            ins.text(pBuseo, buseo);
            ins.text(pJikwi, jikwi);
            ins.text(pPost2, "");
            ins.text(pJuso21, "");
            ins.text(pJuso22, "");
            ins.text(pTel2, tel2);
            ins.text(pFax, "");
            ins.text(pChuimi, hobby);
            ins.integer(pIssue, rng_.between(0, 2));
            // From here on come the totals that writeTransactions worked out, which is why this
            // table is written last.
            ins.number(pIncount, c.visits);
            ins.number(pOutpay, c.outpay);
            ins.number(pMiPay, c.miPay);
            ins.number(pBonus, c.bonus);
            ins.text(pFirst, days_[size_t(c.firstDay)].date);
            ins.text(pLast, c.lastDay >= 0 ? std::string_view(days_[size_t(c.lastDay)].date) : std::string_view());
            ins.text(pDmyn, rng_.chance(0.7) ? "허용" : "거부");
            ins.text(pDmto, working && rng_.chance(0.3) ? "직장" : "자택");
            ins.text(pDamdang, "");
            ins.text(pEmail, email);
            ins.text(pMemo, "");
            ins.endRow();
        }
        ins.finish();
    }

    // This year's date of a birthday or anniversary; a lunar one falls about a month later
    // in the solar calendar, which is close enough for generated data.
    static QDate thisYears(const QDate& date, int year, bool lunar)
    {
        // Holds the day within the month, since 29 February does not exist in 2025 and becomes the
        // 28th.
        QDate d(year, date.month(), std::min(date.day(), QDate(year, date.month(), 1).daysInMonth()));
        if (lunar) {
            d = d.addDays(30);
            // A date in December runs into the next year and is brought back: 15 December gives 14
            // January of the same year.
            if (d.year() != year)
                d = d.addYears(-1);
        }
        return d;
    }

    // Borrowed: bulkLoad opens and closes it.
    sqlite3* db_;
    ShopDataSize size_;
    Rng rng_;
    std::vector<Day> days_;
    std::vector<Product> products_;
    std::vector<Customer> customers_;
    std::vector<qint64> registered_; // customers registered by the end of each day
    // Transactions of each day, indexed like days_.
    std::vector<int> dayCounts_;
    std::deque<qint64> owing_; // customers with a receivable, oldest first
};

// The tables that get rows: created bare, filled, then indexed, which is much faster than
// keeping the indexes up to date row by row.
constexpr std::array<const char*, 7> kFilledTables = {"Company", "Sangpum", "Saunpum", "Pay",
                                                      "Sales", "SalesCode", "Gomast"};

void removeStore(const QString& dataDir)
{
    const QString path = store::databasePath(dataDir);
    // SQLite could take a leftover journal or WAL file for part of the new database, so these go
    // together with the main file. Names that do not exist are simply passed over.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                  QStringLiteral("-journal")})
        QFile::remove(path + suffix);
    QFile::remove(QDir(dataDir).filePath(kStampName));
}

// Holds the format and all sizes, because hasShopData compares it byte for byte: a change to any
// of them has the data made again.
QByteArray stampText(const ShopDataSize& size)
{
    return QStringLiteral("format=%1 customers=%2 pays=%3 lines=%4 products=%5 suppliers=%6\n")
        .arg(kFormat)
        .arg(size.customers)
        .arg(size.pays)
        .arg(size.lines)
        .arg(size.products)
        .arg(size.suppliers)
        .toUtf8();
}

void bulkLoad(const QString& dataDir, const ShopDataSize& size)
{
    const QByteArray path = QFile::encodeName(store::databasePath(dataDir));
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking, so the connection must be used by one thread at a
    // time.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // A failed open usually still gives a handle that holds the message and has to be closed;
        // it is null only when there was no memory for it.
        const std::string text = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error(path.toStdString() + ": " + text);
    }
    try {
        // Nothing to protect while the file is being made: no journal, no syncs, a big cache
        // for the index sorts.
        for (const char* pragma : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF", "PRAGMA locking_mode=EXCLUSIVE",
                                   "PRAGMA cache_size=-524288", "PRAGMA temp_store=MEMORY"})
            execSql(db, QLatin1String(pragma));
        execSql(db, QStringLiteral("BEGIN"));
        for (const char* name : kFilledTables)
            execSql(db, store::createTableSql(tableDef(name)));
        // The generator's statements are finalized by the time run() returns, which the commit and
        // the close below build on.
        Generator(db, size).run();
        for (const char* name : kFilledTables) {
            const TableDef& t = tableDef(name);
            for (const IndexDef& ix : t.indexes)
                execSql(db, store::createIndexSql(t, ix));
        }
        execSql(db, QStringLiteral("COMMIT"));
        // The store runs in WAL mode; leave the file as the program keeps it.
        execSql(db, QStringLiteral("PRAGMA locking_mode=NORMAL"));
        // WAL mode is recorded in the file itself and so holds for later connections. The switch
        // is possible only outside a transaction, hence after the commit.
        execSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    } catch (...) {
        // Without a journal there is nothing to roll back to, so a failed load leaves a partial
        // file, which the missing stamp marks as unfinished.
        sqlite3_close(db);
        throw;
    }
    // SQLite refuses to close while a statement is still open, so this also catches one that was
    // never finalized.
    if (sqlite3_close(db) != SQLITE_OK)
        throw std::runtime_error("cannot close " + path.toStdString());
}

} // namespace

// Five digits at least, more when the highest number needs them: 99,999 customers still have 5 and
// 100,000 have 6.
int gonoWidth(qint64 customers)
{
    int digits = 1;
    for (qint64 n = customers; n >= 10; n /= 10)
        ++digits;
    return std::max(5, digits);
}

// number counts from 1, unlike the index that Generator::gono takes, and both give the same text
// for the same customer: 42 among 2,000 is "00042".
QString gonoText(qint64 number, qint64 customers)
{
    return QString::number(number).rightJustified(gonoWidth(customers), u'0');
}

void generateShopData(const QString& dataDir, const ShopDataSize& size)
{
    // All sizes are checked before anything is deleted, so a refused call leaves the existing
    // store as it was.
    if (size.customers < 0 || size.pays < 0 || size.lines < 0 || size.products < 0 || size.suppliers < 0)
        throw std::runtime_error("sizes must not be negative");
    if (size.lines > 0 && (size.products <= 0 || size.customers <= 0 || size.pays <= 0))
        throw std::runtime_error("sale lines need products, customers and transactions");
    // Supplier codes have four digits and product serials five.
    if (size.products > 0 && (size.suppliers < 1 || size.suppliers > 8999 || size.products / size.suppliers >= 99999))
        throw std::runtime_error("products need 1 to 8,999 suppliers and fewer than 99,999 products each");
    if (!QDir().mkpath(dataDir))
        throw std::runtime_error("cannot create " + dataDir.toStdString());
    // Takes the stamp away together with the database, so from here until the end the directory
    // counts as unfinished.
    removeStore(dataDir);

    bulkLoad(dataDir, size);

    // The rest exactly as the start-up step makes it: the empty tables with their indexes and
    // the settings row.
    const QString connection = QStringLiteral("Kelda.generate");
    try {
        // The handle lives only inside the try block and is gone before the connection is closed
        // by name; Qt expects no copies in use when a connection is removed.
        const QSqlDatabase db = store::open(dataDir, connection);
        CreateMissingTables(db);
        // Card readers and number searches cut customer numbers to this width.
        if (const int width = gonoWidth(size.customers); width > 5)
            store::exec(db, QStringLiteral("UPDATE \"Setup\" SET \"ReadEnd\" = ?"), {width});
    } catch (const StoreError& e) {
        // Callers such as the command-line tool catch std::exception, so the store's error is
        // passed on as one.
        store::close(connection);
        throw std::runtime_error(e.message().toStdString());
    }
    store::close(connection);

    // Written last: a directory whose generation was cut short is not taken for finished.
    QSaveFile stamp(QDir(dataDir).filePath(kStampName));
    // QSaveFile writes to a temporary file and puts it in place on commit, so the stamp is either
    // complete or not there.
    if (!stamp.open(QIODevice::WriteOnly) || stamp.write(stampText(size)) < 0 || !stamp.commit())
        throw std::runtime_error("cannot write " + stamp.fileName().toStdString());
}

bool hasShopData(const QString& dataDir, const ShopDataSize& size)
{
    QFile stamp(QDir(dataDir).filePath(kStampName));
    // The stamp is the cheap test and comes first. It also covers the supplier count, which the
    // row checks below leave out.
    if (!stamp.open(QIODevice::ReadOnly) || stamp.readAll() != stampText(size))
        return false;
    const QByteArray path = QFile::encodeName(store::databasePath(dataDir));
    sqlite3* db = nullptr;
    // Read-only, so a missing database is an error here and not created as an empty file.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    auto maxNum = [db](const char* table) -> qint64 {
        // The highest row number stands in for a count, as freshly filled tables number their rows
        // from 1 without gaps; unlike count(*), it need not go through all rows. An empty table
        // gives 0.
        const std::string sql = std::string("SELECT coalesce(max(\"Num\"), 0) FROM \"") + table + "\"";
        sqlite3_stmt* stmt = nullptr;
        // Stays -1 when the query fails, for instance because the table is missing, and so equals
        // no valid size.
        qint64 n = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return n;
    };
    const bool ok = maxNum("Gomast") == size.customers && maxNum("Pay") == size.pays
        && maxNum("Sales") == size.lines && maxNum("Sangpum") == size.products;
    sqlite3_close(db);
    return ok;
}

// The environment variable wins, and a relative path in it counts from the current directory. When
// it is unset or empty, the data goes to "bench-data" next to the program's own directory. Finding
// that directory needs a QCoreApplication to exist.
QString benchDataHome()
{
    const QString dir = qEnvironmentVariable("KELDA_BENCH_DATA");
    return QDir::cleanPath(dir.isEmpty()
                               ? QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bench-data"))
                               : QDir(dir).absolutePath());
}

} // namespace kelda::bench
