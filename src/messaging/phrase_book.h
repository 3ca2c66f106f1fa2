#pragma once
// The phrase library of the message screens: texts saved by theme in Emoticon.DB, listed on the
// data module's query QrSMS ("NO", "내용"), saved and deleted by the screens' buttons.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kelda {
class SqlQuery;
}

namespace kelda::messaging {

// The themes by index, as the theme box lists them: 0 "전체" (every phrase), 1 to 7 a theme.
// The box shows kNoThemeCaption and no theme (index -1) until one is picked.
const QStringList& PhraseThemes();
inline constexpr int kNoTheme = -1;
inline constexpr int kAllThemes = 0;
inline const char* const kNoThemeCaption = "선택";
// The longest phrase in CP949 bytes (the width of aText).
inline constexpr int kPhraseBytes = 80;

// Lists the phrases of the theme on the query (columns num, atext): every phrase for
// kAllThemes, those of one theme for 1 to 7, none when no theme is chosen. Throws StoreError.
void RunPhraseQuery(SqlQuery& query, int theme);

enum class PhraseSave { Saved, NoText, NoTheme };
// Why a phrase cannot be saved, in the order the screens check: an empty text, then a theme
// that is not one of 1 to 7 (none chosen, or "전체").
PhraseSave CheckPhrase(int theme, const QString& text);
// The message the screens show for a refused save ("" for Saved).
QString PhraseSaveMessage(PhraseSave result);
// Saves the text under the theme when CheckPhrase allows it; gives the check's result. A text
// longer than the field or a database failure throws StoreError and saves nothing.
PhraseSave SavePhrase(const QSqlDatabase& db, int theme, const QString& text);
// Deletes the phrase with this number. Throws StoreError.
void DeletePhrase(const QSqlDatabase& db, int num);

// The caption of the box that shows a failure of the phrase table.
inline const char* const kPhraseErrorCaption = "에러 발생!";

} // namespace kelda::messaging
