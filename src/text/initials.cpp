#include "text/initials.h"

namespace kelda {
namespace {

constexpr char16_t kFirstSyllable = 0xAC00; // 가
constexpr char16_t kLastSyllable = 0xD7A3;  // 힣
constexpr int kSyllablesPerInitial = 21 * 28;

// The compatibility jamo of the nineteen initials, in the order of the syllable block.
constexpr char16_t kInitials[19] = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141, 0x3142, 0x3143, 0x3145,
                                    0x3146, 0x3147, 0x3148, 0x3149, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
// Conjoining initial jamo (U+1100..U+1112) are in the same order.
constexpr char16_t kFirstConjoining = 0x1100;

int initialIndex(char16_t c)
{
    for (int i = 0; i < 19; ++i)
        if (kInitials[i] == c)
            return i;
    return -1;
}

// A syllable or any other character matches itself; Latin letters in either case.
bool sameCharacter(QChar c, QChar t)
{
    return c == t || (c.script() == QChar::Script_Latin && c.toLower() == t.toLower());
}

} // namespace

bool IsInitialConsonant(QChar c)
{
    return initialIndex(c.unicode()) >= 0;
}

QChar InitialOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= kFirstSyllable && u <= kLastSyllable)
        return QChar(kInitials[(u - kFirstSyllable) / kSyllablesPerInitial]);
    if (u >= kFirstConjoining && u < kFirstConjoining + 19)
        return QChar(kInitials[u - kFirstConjoining]);
    if (c.script() == QChar::Script_Latin)
        return c.toLower();
    return c;
}

QString NameInitials(const QString& name)
{
    QString out(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        out[i] = InitialOf(name[i]);
    return out;
}

bool SearchesByInitials(const QString& typed)
{
    for (const QChar c : typed)
        if (IsInitialConsonant(c))
            return true;
    return false;
}

bool NameMatches(const QString& name, const QString& typed)
{
    if (!SearchesByInitials(typed))
        return name.contains(typed, Qt::CaseInsensitive);
    const qsizetype n = typed.size();
    for (qsizetype at = 0; at + n <= name.size(); ++at) {
        bool all = true;
        for (qsizetype i = 0; i < n && all; ++i) {
            const QChar t = typed[i];
            const QChar c = name[at + i];
            all = IsInitialConsonant(t) ? InitialOf(c) == t : sameCharacter(c, t);
        }
        if (all)
            return true;
    }
    return false;
}

SyllableRange SyllablesOf(QChar consonant)
{
    const int i = initialIndex(consonant.unicode());
    if (i < 0)
        return {};
    const char16_t first = char16_t(kFirstSyllable + i * kSyllablesPerInitial);
    return {QChar(first), QChar(char16_t(first + kSyllablesPerInitial - 1))};
}

} // namespace kelda
