#include "messaging/ui/surem_controls.h"

#include "messaging/ui/emoticon_palette.h"

#include "messaging/surem.h"
#include "messaging/surem_messages.h"
#include "widgets/messages.h"
#include "widgets/screens.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QUrl>

namespace kelda::ui {

void watchSuremMessage(QPlainTextEdit* message, QLabel* counter)
{
    bindByteCounter(message, counter, messaging::kSuremMessageBytes, QStringLiteral("/80"));
}

void makeSuremNumberBox(QLineEdit* box, int maxLength)
{
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), box));
    if (maxLength > 0) box->setMaxLength(maxLength);
}

QString suremLibraryState(bool loaded)
{
    return loaded ? QStringLiteral("DLL OK") : QStringLiteral("DLL 실패");
}

bool suremIdGiven(QWidget* owner, QLineEdit* userId)
{
    if (!userId->text().trimmed().isEmpty()) return true;
    ShowMessage(owner, QStringLiteral("아이디를 입력하세요"));
    userId->setFocus();
    return false;
}

void openSuremPage(QWidget* owner, const QString& path)
{
    openScreenOrSay(QStringLiteral("dspWeb"), owner, {{QStringLiteral("url"), messaging::SuremSite() + path}});
}

void openSuremAccountPage(QWidget* owner, QLineEdit* userId, const QString& path)
{
    if (!suremIdGiven(owner, userId)) return;
    openSuremPage(owner, path + QString::fromLatin1(QUrl::toPercentEncoding(userId->text().trimmed())));
}

SuremBusy::SuremBusy()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

SuremBusy::~SuremBusy()
{
    QApplication::restoreOverrideCursor();
}

std::optional<messaging::SuremBalance> askSuremBalance(QWidget* owner, messaging::SuremLibrary& library,
                                                      const QString& userId)
{
    const messaging::SuremBalance answer = library.cashCheck(userId.trimmed());
    if (!messaging::SuremAccepted(answer.code)) {
        ShowMessage(owner, messaging::SuremErrorText(answer.code));
        return std::nullopt;
    }
    return answer;
}

QString suremNumber(int value)
{
    return QLocale(QLocale::Korean).toString(value);
}

} // namespace kelda::ui
