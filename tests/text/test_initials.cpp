// A name's initial consonants and the rule by which a typed text matches a name.
#include "text/initials.h"

#include <gtest/gtest.h>

using namespace kelda;

TEST(Initials, OfNames)
{
    const struct {
        const char16_t* name;
        const char16_t* initials;
    } cases[] = {
        {u"김민수", u"ㄱㅁㅅ"},
        {u"꽃님", u"ㄲㄴ"},
        {u"가힣", u"ㄱㅎ"},                      // the first and the last syllable
        {u"빠따짜싸", u"ㅃㄸㅉㅆ"},              // the other doubled initials
        {u"Kim2호 B", u"kim2ㅎ b"},              // Latin letters fold, digits and blanks stay
        {u"ㄱ자ㅏ", u"ㄱㅈㅏ"},                  // jamo typed into a name stay as they are
        {u"\u1100\u1161", u"ㄱ\u1161"},          // a conjoining initial becomes its compatibility form
        {u"100%_할인", u"100%_ㅎㅇ"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameInitials(QString::fromUtf16(c.name)), QString::fromUtf16(c.initials))
            << QString::fromUtf16(c.name).toStdString();
}

TEST(Initials, WhichCharactersAreInitialConsonants)
{
    for (const QChar c : QStringLiteral("ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ")) {
        EXPECT_TRUE(IsInitialConsonant(c)) << int(c.unicode());
    }
    // Final-only clusters, vowels, syllables and Latin letters are not.
    for (const QChar c : QStringLiteral("ㄳㄵㄺㅄㅏㅢ가gG")) {
        EXPECT_FALSE(IsInitialConsonant(c)) << int(c.unicode());
    }
    EXPECT_EQ(SyllablesOf(QChar(u'ㄱ')).first, QChar(u'가'));
    EXPECT_EQ(SyllablesOf(QChar(u'ㄱ')).last, QChar(u'깋'));
    EXPECT_EQ(SyllablesOf(QChar(u'ㅎ')).last, QChar(u'힣'));
    EXPECT_TRUE(SyllablesOf(QChar(u'ㅏ')).first.isNull());
}

TEST(Initials, TypedTextMatchesNames)
{
    const struct {
        const char16_t* typed;
        const char16_t* name;
        bool matches;
    } cases[] = {
        {u"ㄱㅁㅅ", u"김민수", true},
        {u"ㄱㅁㅅ", u"김민서", true},
        {u"ㄱㅁㅅ", u"강미숙", true},
        {u"ㄱㅁㅅ", u"김수민", false},
        {u"ㄱㅁ", u"이김민", true},              // anywhere in the name
        {u"김ㅁㅅ", u"김민수", true},            // a syllable matches itself...
        {u"김ㅁㅅ", u"강미숙", false},           // ...and nothing else
        {u"ㄱ민", u"김민서", true},
        {u"ㄱ민", u"김미숙", false},
        {u"김ㅁ", u"김아강미", false},           // syllable and consonant in the same place
        {u"ㄲ", u"꽃님", true},                  // a doubled initial is its own
        {u"ㄱ", u"꽃님", false},
        {u"ㄲ", u"김민수", false},
        {u"ㄱ", u"ㄱ자", true},                  // a jamo in the name matches itself
        {u"ㅁㅅ2", u"Kim민수2", true},
        {u"IMㅁ", u"Kim민수2", true},            // Latin letters in either case
        {u"mㅅ", u"Kim민수2", false},
        {u"%_ㅎ", u"100%_할인", true},
        {u"%ㅎ", u"100%_할인", false},
        {u"0ㅎ", u"100%_할인", false},
        {u"민", u"김민수", true},                // no consonant: contains, as before
        {u"ㅁ", u"민", true},
        {u"ㅏ", u"가", false},                   // a vowel is no initial: contains
        {u"kim", u"KIM민수", true},
        {u"ㄱㅁㅅㅇ", u"김민수", false},         // longer than the name
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameMatches(QString::fromUtf16(c.name), QString::fromUtf16(c.typed)), c.matches)
            << QString::fromUtf16(c.typed).toStdString() << " / " << QString::fromUtf16(c.name).toStdString();
    EXPECT_TRUE(SearchesByInitials(QStringLiteral("김ㅁ")));
    EXPECT_FALSE(SearchesByInitials(QStringLiteral("김민 ㅏ")));
}
