// Qt's own texts in Korean: the standard buttons of message boxes, the edit-box menu and the
// file dialog read Korean once the application is set up as the program sets itself up (the
// test programs do it the same way), and the task bar shows a short Korean title.
#include "widgets/application.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace kelda::ui;

namespace {

bool allHangul(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0xAC00 || c.unicode() > 0xD7A3)
            return false;
    return !text.isEmpty();
}

} // namespace

TEST(KoreanTexts, MessageBoxButtonsReadKorean)
{
    ASSERT_TRUE(installQtTranslations()) << "qtbase_ko.qm is missing (Debian qt6-translations-l10n)";
    QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("저장했습니다."),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("확인"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("취소"));
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("예")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("아니")));
}

TEST(KoreanTexts, EditBoxMenuAndFileDialogReadKorean)
{
    QLineEdit edit(QStringLiteral("글자"));
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList captions;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            captions.append(a->text());
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_TRUE(captions.join(u'|').contains(QStringLiteral("붙여넣기"))) << captions.join(u'|').toStdString();
    EXPECT_FALSE(captions.join(u'|').contains(QStringLiteral("Paste")));

    QFileDialog files(nullptr, QStringLiteral("저장"));
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    auto* buttons = files.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("취소"));
    // Its list writes file dates in the Korean way, not "15 Dec".
    const QString date = QLocale().toString(QDateTime(QDate(2026, 12, 15), QTime(9, 59)), QLocale::ShortFormat);
    EXPECT_FALSE(date.contains(QStringLiteral("Dec"))) << date.toStdString();
    EXPECT_TRUE(date.contains(QStringLiteral("오전"))) << date.toStdString();
}

TEST(KoreanTexts, TheTaskBarShowsAShortKoreanTitle)
{
    const QString title = QApplication::applicationDisplayName();
    EXPECT_TRUE(allHangul(title)) << title.toStdString();
    EXPECT_LE(title.size(), 6);
    EXPECT_EQ(title, kApplicationTitle);
}
