#pragma once
// Finding a name by its initial consonants, as Korean users type them on a phone: "ㄱㅁㅅ" finds
// 김민수, "김ㅁ" finds 김민서 and 김민수. A name's initials keep one character per character of
// the name (one per UTF-16 unit), so a position in the initials is the same position in the
// name.
#include <QString>

namespace kelda {

// One of the nineteen initial consonants ㄱ..ㅎ as compatibility jamo, doubled ones included
// (ㄲ ㄸ ㅃ ㅆ ㅉ). Vowels and the final-only clusters (ㄳ, ㄺ) are not.
bool IsInitialConsonant(QChar c);

// The character as it stands in a name's initials: a Hangul syllable gives its initial
// consonant, an initial conjoining jamo its compatibility form, a Latin letter its lower case;
// anything else stays as it is.
QChar InitialOf(QChar c);

// The initials of a name: InitialOf of every character ("김민수" -> "ㄱㅁㅅ", "Kim2호" ->
// "kim2ㅎ").
QString NameInitials(const QString& name);

// True when the typed text holds an initial consonant and so searches by initials; any other
// text searches the name as it is.
bool SearchesByInitials(const QString& typed);

// The search rule in one place: a text without an initial consonant matches names that contain
// it, ignoring the case of Latin letters; otherwise the text matches where it lines up with the
// name character by character, a lone consonant matching any syllable that begins with it (and
// the consonant itself), every other character matching itself.
bool NameMatches(const QString& name, const QString& typed);

// The Hangul syllables that begin with an initial consonant, first and last ("ㄱ" -> 가, 깋);
// both null when c is not one.
struct SyllableRange {
    QChar first;
    QChar last;
};
SyllableRange SyllablesOf(QChar consonant);

} // namespace kelda
