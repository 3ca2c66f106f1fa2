#include "store/row_rules.h"

#include "store/schema.h"
#include "text/format_float.h"

#include <cmath>

namespace kelda {
namespace {

enum class Rule { Required, Percent, Quantity, Amount };

struct FieldRule {
    const char* table;
    const char* field;
    Rule rule;
    const char* box; // the caption of the box the value is typed into
};

const FieldRule kRules[] = {
    {"Gomast", "gName", Rule::Required, "성명"},
    {"Company", "Sangho", Rule::Required, "상호"},
    {"Sangpum", "SangName", Rule::Required, "상품명"},
    {"Damdang", "dName", Rule::Required, "담당성명"},
    {"Damdang", "Passwd", Rule::Required, "비밀번호"},
    {"Setup", "CashVIP", Rule::Percent, "VIP 현금 적립율"},
    {"Setup", "CreditVIP", Rule::Percent, "VIP 카드 적립율"},
    {"Setup", "CashGOLD", Rule::Percent, "골드 현금 적립율"},
    {"Setup", "CreditGOLD", Rule::Percent, "골드 카드 적립율"},
    {"Setup", "CashSILVER", Rule::Percent, "실버 현금 적립율"},
    {"Setup", "CreditSILVER", Rule::Percent, "실버 카드 적립율"},
    {"SalesTmp", "Su", Rule::Quantity, "수량"},
    {"Sales", "Su", Rule::Quantity, "수량"},
    {"SangInOut", "Su", Rule::Quantity, "수량"},
    {"Sangpum", "Jaego", Rule::Quantity, "현재 재고"},
    {"Sangpum", "SafeJaego", Rule::Quantity, "안전 재고"},
    {"Account", "Inpay", Rule::Amount, "수입금액"},
    {"Account", "Outpay", Rule::Amount, "지출금액"},
};

const FieldRule* ruleOf(const TableDef& table, const FieldDef& field)
{
    for (const FieldRule& r : kRules)
        if (table.name.compare(QLatin1String(r.table), Qt::CaseInsensitive) == 0
            && field.name.compare(QLatin1String(r.field), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

// The particle that follows a word: the first form after a final consonant ("성명을"), the
// second after a vowel ("상호를").
QString withParticle(const QString& word, const QString& afterConsonant, const QString& afterVowel)
{
    const char16_t last = word.isEmpty() ? u' ' : word.back().unicode();
    const bool consonant = last >= 0xAC00 && last <= 0xD7A3 && (last - 0xAC00) % 28 != 0;
    return word + (consonant ? afterConsonant : afterVowel);
}

std::optional<double> numberOf(const QVariant& value)
{
    if (value.isNull())
        return 0.0;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

QString WholeWonMessage(const QString& box)
{
    return withParticle(box, QStringLiteral("은"), QStringLiteral("는")) + QStringLiteral(" 원 단위로 입력하십시오.");
}

std::optional<QString> RefuseFieldValue(const TableDef& table, const FieldDef& field, const QVariant& value)
{
    const FieldRule* rule = ruleOf(table, field);
    if (!rule)
        return std::nullopt;
    const QString box = QString::fromUtf8(rule->box);
    switch (rule->rule) {
    case Rule::Required:
        if (value.toString().trimmed().isEmpty())
            return withParticle(box, QStringLiteral("을"), QStringLiteral("를")) + QStringLiteral(" 입력하십시오.");
        return std::nullopt;
    case Rule::Percent: {
        const std::optional<double> v = numberOf(value);
        if (!v || std::isnan(*v) || *v < 0 || *v > 100)
            return withParticle(box, QStringLiteral("은"), QStringLiteral("는"))
                + QStringLiteral(" 0에서 100 사이로 입력하십시오.");
        return std::nullopt;
    }
    case Rule::Quantity:
    case Rule::Amount: {
        const double limit = rule->rule == Rule::Quantity ? kMaxQuantity : kMaxAmount;
        const std::optional<double> v = numberOf(value);
        if (!v || std::isnan(*v) || std::fabs(*v) > limit)
            return withParticle(box, QStringLiteral("이"), QStringLiteral("가")) + QStringLiteral(" 너무 큽니다.\r\r")
                + FormatFloat(QStringLiteral(",0"), limit) + QStringLiteral(" 이하로 입력하십시오.");
        return std::nullopt;
    }
    }
    return std::nullopt;
}

void CheckFieldValue(const TableDef& table, const QString& field, const QVariant& value)
{
    const FieldDef* f = table.field(field);
    if (!f)
        throw StoreError(QStringLiteral("%1에 %2 항목이 없습니다.").arg(table.fileName, field));
    if (const std::optional<QString> refusal = RefuseFieldValue(table, *f, value))
        throw FieldError(table.name, f->name, *refusal);
}

void CheckFieldValue(const QString& table, const QString& field, const QVariant& value)
{
    const TableDef* t = findTable(table);
    if (!t)
        throw StoreError(QStringLiteral("%1 테이블이 없습니다.").arg(table));
    CheckFieldValue(*t, field, value);
}

} // namespace kelda
