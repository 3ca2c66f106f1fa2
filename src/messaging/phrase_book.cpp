/*
 * Lists, checks, saves and deletes the stored phrases of the message screens. A theme is handled
 * as its index in PhraseThemes, and that index is what the Gubun column holds. Saving runs
 * CheckPhrase first and touches the database only when it answers Saved; the other results can be
 * turned into a message for the user.
 */
#include "messaging/phrase_book.h"

#include "store/connection.h"
#include "store/field_values.h"
#include "store/schema.h"
#include "store/sql_query.h"

namespace kelda::messaging {

const QStringList& PhraseThemes()
{
    // The position in this list is the stored theme number, so reordering it would move saved
    // phrases to other themes.
    static const QStringList themes = {
        QStringLiteral("전체"),      QStringLiteral("사랑&우정"), QStringLiteral("엽기&유머"),
        QStringLiteral("축하&안부"), QStringLiteral("위로&격려"), QStringLiteral("날씨&계절"),
        QStringLiteral("안내&홍보"), QStringLiteral("기타"),
    };
    return themes;
}

void RunPhraseQuery(SqlQuery& query, int theme)
{
    query.close();
    // The statement for all phrases has no :P0, so a value left from an earlier theme must go
    // first.
    query.clearParams();
    if (theme == kAllThemes) {
        query.setSql(QStringLiteral("SELECT num, atext  FROM emoticon "));
    } else {
        // A theme that is none of the listed ones (no theme chosen) matches no row.
        query.setSql(QStringLiteral("SELECT num, atext  FROM emoticon WHERE gubun = :P0"));
        query.setParam(QStringLiteral(":P0"), theme);
    }
    query.open();
}

PhraseSave CheckPhrase(int theme, const QString& text)
{
    if (text.isEmpty())
        return PhraseSave::NoText;
    // With eight entries, 1 to 7 pass; 0 is refused because it stands for all themes and cannot
    // own a phrase.
    if (theme < 1 || theme >= PhraseThemes().size())
        return PhraseSave::NoTheme;
    return PhraseSave::Saved;
}

QString PhraseSaveMessage(PhraseSave result)
{
    switch (result) {
    case PhraseSave::NoText:
        return QStringLiteral("저장할 내용이 없습니다.");
    case PhraseSave::NoTheme:
        return QStringLiteral("저장할 테마를 선택하세요.");
    case PhraseSave::Saved:
        break;
    }
    return {};
}

PhraseSave SavePhrase(const QSqlDatabase& db, int theme, const QString& text)
{
    const PhraseSave check = CheckPhrase(theme, text);
    if (check != PhraseSave::Saved)
        return check;
    // The schema must define Emoticon with the field aText, as both lookups are dereferenced at
    // once. The width check comes before the insert, so a text that is too long never reaches the
    // table.
    const TableDef* table = findTable(QStringLiteral("Emoticon"));
    store::checkWidth(*table, *table->field(QStringLiteral("aText")), text);
    store::exec(db, QStringLiteral("INSERT INTO Emoticon (Gubun, aText) VALUES (:P0, :P1)"),
                QVariantMap{{QStringLiteral(":P0"), theme}, {QStringLiteral(":P1"), text}});
    return PhraseSave::Saved;
}

void DeletePhrase(const QSqlDatabase& db, int num)
{
    store::exec(db, QStringLiteral("DELETE FROM emoticon  WHERE num = :P0"), QVariantMap{{QStringLiteral(":P0"), num}});
}

} // namespace kelda::messaging
