#pragma once
// What the two Surem screens share: the message box with its byte counter, the number boxes,
// the library's state in the status bar and the service's web pages.
#include "messaging/surem.h"

#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace kelda::ui {

// The counter shows "<bytes>/80"; text beyond 80 bytes, or that CP949 cannot carry, is taken
// back out with a message.
void watchSuremMessage(QPlainTextEdit* message, QLabel* counter);
// A number box: digits and "-" only, at most maxLength characters (0: no limit).
void makeSuremNumberBox(QLineEdit* box, int maxLength = 0);
// "DLL OK" or "DLL 실패".
QString suremLibraryState(bool loaded);
// Shows "아이디를 입력하세요" and focuses the box when it is empty; true when it holds an ID.
bool suremIdGiven(QWidget* owner, QLineEdit* userId);
// Opens a page of the service's web site ("" for the site itself) in the web page dialog.
void openSuremPage(QWidget* owner, const QString& path);
// "요금충전" and "전송결과": the account's page, once an ID is given.
void openSuremAccountPage(QWidget* owner, QLineEdit* userId, const QString& path);
// The hourglass while the service is called.
class SuremBusy {
public:
    SuremBusy();
    ~SuremBusy();
    SuremBusy(const SuremBusy&) = delete;
    SuremBusy& operator=(const SuremBusy&) = delete;
};
// "잔액 조회": the account's balance and unit price, or nothing after showing the service's
// answer.
std::optional<messaging::SuremBalance> askSuremBalance(QWidget* owner, messaging::SuremLibrary& library,
                                                      const QString& userId);
// Whole won with thousands separators.
QString suremNumber(int value);

} // namespace kelda::ui
