#include "messaging/ui/surem_controls.h"

#include "messaging/surem.h"
#include "messaging/surem_messages.h"
#include "text/cp949.h"
#include "widgets/messages.h"
#include "widgets/screens.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QUrl>

namespace kelda::ui {

void watchSuremMessage(QPlainTextEdit* message, QLabel* counter)
{
    const auto count = [message, counter] {
        const QString text = message->toPlainText();
        const int bytes = cp949::byteLength(text);
        if (bytes > messaging::kSuremMessageBytes) {
            // Cut first, then tell: the box never holds more than the service takes.
            const QSignalBlocker quiet(message);
            message->setPlainText(cp949::cut(text, messaging::kSuremMessageBytes));
            message->moveCursor(QTextCursor::End);
            counter->setText(QStringLiteral("%1/80").arg(cp949::byteLength(message->toPlainText())));
            ShowMessage(message->window(), QStringLiteral("더 이상 입력 할 수 없습니다."));
            return;
        }
        counter->setText(QStringLiteral("%1/80").arg(bytes));
    };
    QObject::connect(message, &QPlainTextEdit::textChanged, counter, count);
    count();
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

QString suremNumber(int value)
{
    return QLocale(QLocale::Korean).toString(value);
}

} // namespace kelda::ui
