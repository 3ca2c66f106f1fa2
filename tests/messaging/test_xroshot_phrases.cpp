// The phrase library on Emoticon.DB (save by theme, list by theme, delete) and the emoticon
// palette with the byte counter of the message boxes.
#include "messaging/phrase_book.h"
#include "messaging/ui/emoticon_palette.h"
#include "store/store_error.h"
#include "store_fixture.h"
#include "text/cp949.h"
#include "widgets/messages.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::messaging;

namespace {

QStringList listed(SqlQuery& query)
{
    QStringList texts;
    for (int row = 0; row < query.recordCount(); ++row)
        texts << query.value(row, QStringLiteral("atext")).toString();
    return texts;
}

} // namespace

TEST(PhraseBook, ThemesAreTheEightOfTheThemeBox)
{
    EXPECT_EQ(PhraseThemes(), (QStringList{"전체", "사랑&우정", "엽기&유머", "축하&안부", "위로&격려", "날씨&계절",
                                           "안내&홍보", "기타"}));
}

TEST(PhraseBook, SavesByThemeAndListsByTheme)
{
    test::StoreFixture store;
    SqlQuery& query = *store.dm().QrSMS;
    EXPECT_EQ(SavePhrase(store.db(), 3, QStringLiteral("생일 축하드려요 *^^*")), PhraseSave::Saved);
    EXPECT_EQ(SavePhrase(store.db(), 5, QStringLiteral("비가 옵니다")), PhraseSave::Saved);
    EXPECT_EQ(SavePhrase(store.db(), 3, QStringLiteral("똠방각하 감사합니다")), PhraseSave::Saved);

    RunPhraseQuery(query, 3);
    EXPECT_EQ(listed(query), (QStringList{"생일 축하드려요 *^^*", "똠방각하 감사합니다"}));
    RunPhraseQuery(query, kAllThemes);
    EXPECT_EQ(listed(query).size(), 3);
    RunPhraseQuery(query, kNoTheme);
    EXPECT_TRUE(query.isOpen());
    EXPECT_EQ(listed(query), QStringList{});
    RunPhraseQuery(query, 7);
    EXPECT_EQ(listed(query), QStringList{});
}

TEST(PhraseBook, RefusedSavesStoreNothing)
{
    test::StoreFixture store;
    struct Case {
        int theme;
        QString text;
        PhraseSave result;
        QString message;
    };
    const QList<Case> cases = {
        {kNoTheme, QStringLiteral("안녕하세요"), PhraseSave::NoTheme, QStringLiteral("저장할 테마를 선택하세요.")},
        {kAllThemes, QStringLiteral("안녕하세요"), PhraseSave::NoTheme, QStringLiteral("저장할 테마를 선택하세요.")},
        {8, QStringLiteral("안녕하세요"), PhraseSave::NoTheme, QStringLiteral("저장할 테마를 선택하세요.")},
        {2, QString(), PhraseSave::NoText, QStringLiteral("저장할 내용이 없습니다.")},
        {kNoTheme, QString(), PhraseSave::NoText, QStringLiteral("저장할 내용이 없습니다.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SavePhrase(store.db(), c.theme, c.text), c.result) << c.theme;
        EXPECT_EQ(PhraseSaveMessage(c.result), c.message);
    }
    EXPECT_EQ(store.count(QStringLiteral("Emoticon")), 0);
    // Longer than the field: refused by the store's width check, nothing written.
    EXPECT_THROW(SavePhrase(store.db(), 1, QString(41, QChar(u'가'))), StoreError);
    EXPECT_EQ(store.count(QStringLiteral("Emoticon")), 0);
    EXPECT_EQ(SavePhrase(store.db(), 1, QString(40, QChar(u'가'))), PhraseSave::Saved);
    EXPECT_EQ(store.count(QStringLiteral("Emoticon")), 1);
}

TEST(PhraseBook, DeletesThePhraseByNumber)
{
    test::StoreFixture store;
    SqlQuery& query = *store.dm().QrSMS;
    SavePhrase(store.db(), 1, QStringLiteral("첫째"));
    SavePhrase(store.db(), 1, QStringLiteral("둘째"));
    RunPhraseQuery(query, 1);
    ASSERT_EQ(query.recordCount(), 2);
    DeletePhrase(store.db(), query.value(0, QStringLiteral("num")).toInt());
    RunPhraseQuery(query, 1);
    EXPECT_EQ(listed(query), QStringList{"둘째"});
}

TEST(EmoticonPalette, ClickOffersTheCellText)
{
    ui::EmoticonPalette palette({{"*^^*", "♡.♡"}, {"☎", ""}});
    EXPECT_EQ(palette.rowCount(), 2);
    EXPECT_EQ(palette.columnCount(), 2);
    QSignalSpy chosen(&palette, &ui::EmoticonPalette::cellChosen);
    emit palette.cellClicked(0, 1);
    emit palette.cellClicked(1, 1); // empty: offers nothing
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("♡.♡"));
}

TEST(EmoticonPalette, AppendsOnlyWhatFits)
{
    const QString seventyEight = QString(39, QChar(u'가'));
    EXPECT_EQ(ui::AppendIfFits(seventyEight, QStringLiteral("^^"), 80), seventyEight + "^^");
    EXPECT_EQ(ui::AppendIfFits(seventyEight, QStringLiteral("*^^*"), 80), seventyEight);
    EXPECT_EQ(ui::AppendIfFits(QStringLiteral("a"), QStringLiteral("😀"), 80), QStringLiteral("a"));
    EXPECT_TRUE(ui::IsCp949Text(QStringLiteral("똠 ♥ ☎ ＼(`0`ㆀ)")));
    EXPECT_FALSE(ui::IsCp949Text(QStringLiteral("안녕😀")));
    EXPECT_EQ(ui::Cp949Only(QStringLiteral("안😀녕ő")), QStringLiteral("안녕"));
}

TEST(EmoticonPalette, ByteCounterCutsAtTheLimitAndDropsEmoji)
{
    QStringList shown;
    ui::setMessageHandler([&shown](ui::MessageKind, const QString& text) {
        shown << text;
        return true;
    });
    QPlainTextEdit edit;
    QLabel counter;
    ui::bindByteCounter(&edit, &counter, 80, QStringLiteral("/80 Byte"));
    EXPECT_EQ(counter.text(), QStringLiteral("0/80 Byte"));
    edit.setPlainText(QString(40, QChar(u'가')));
    EXPECT_EQ(counter.text(), QStringLiteral("80/80 Byte"));
    EXPECT_TRUE(shown.isEmpty());
    edit.setPlainText(QString(40, QChar(u'가')) + "a");
    EXPECT_EQ(edit.toPlainText(), QString(40, QChar(u'가')));
    EXPECT_EQ(counter.text(), QStringLiteral("80/80 Byte"));
    EXPECT_EQ(shown, QStringList{"더 이상 입력 할 수 없습니다."});
    shown.clear();
    edit.setPlainText(QStringLiteral("안녕😀하세요"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("안녕하세요"));
    EXPECT_EQ(counter.text(), QStringLiteral("10/80 Byte"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("이모지")));
    ui::setMessageHandler({});
}
