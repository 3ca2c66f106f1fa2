// The e-mail screen as the analysis screen opens it: the handed customers read into the grid,
// the account checked before anything goes out, a run against the local SMTP server to its end
// message, and the account kept in Kelda.ini without the password.
#include "analysis/recipients.h"
#include "dialog_driver.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "qtest_main.h"
#include "smtp_server.h"
#include "temp_home.h"
#include "widgets/screens.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace kelda;
using kelda::test::child;
using kelda::test::whenModal;

class TestEmail : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<test::Messages> messages_;

    static analysis::Recipient customer(const QString& name, const QString& email)
    {
        analysis::Recipient r;
        r.gName = name;
        r.email = email;
        return r;
    }

    // The test server offers no TLS; the shop allows the plain login for it.
    static void allowPlainLogin()
    {
        IniFile(homeFile(QStringLiteral("Kelda.ini"))).writeString("SMTP", "AllowPlainLogin", "1");
    }

    // Fills the account and the sender as the shop owner types them.
    static void typeAccount(QWidget* w, const test::SmtpServer& server)
    {
        child<QPushButton>(w, "btnRead")->click();
        test::retype(w, "edtSmtp", server.server());
        test::retype(w, "edtUserID", test::kUser);
        test::retype(w, "edtPassword", test::kPassword);
        test::retype(w, "EditHeader", QStringLiteral("켈다 상점"));
        test::retype(w, "EditFrom", QStringLiteral("shop@example.com"));
        test::retype(w, "EditSubject", QStringLiteral("가을 할인"));
    }

private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        messages_ = std::make_unique<test::Messages>();
        ui::registerAllScreens();
    }

    void cleanup()
    {
        test::endDialogs();
        messages_.reset();
        analysis::ClearHandedRecipients();
        home_.reset();
    }

    void sendsToTheValidAddressesAndKeepsTheAccount()
    {
        allowPlainLogin();
        test::SmtpServer server;
        QVERIFY(server.port() > 0);
        analysis::HandRecipients({customer(QStringLiteral("김철수"), QStringLiteral("kim@example.com")),
                                  customer(QString(), QStringLiteral("lee@example.com")),
                                  customer(QStringLiteral("박"), QStringLiteral("no-at-sign.example.com")),
                                  customer(QStringLiteral("최"), QStringLiteral("choi@example.c")),
                                  customer(QStringLiteral("정"), QStringLiteral("reject9@example.com"))});
        bool ran = false;
        whenModal("FrmEmail", [&](QWidget* w) {
            ran = true;
            QCOMPARE(w->windowTitle(), QStringLiteral("이메일 발송"));
            child<QPushButton>(w, "btnRead")->click();
            auto* grid = child<QTableWidget>(w, "AdvGrid");
            QCOMPARE(grid->rowCount(), 3);
            QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("없음"));
            QCOMPARE(grid->item(2, 3)->text(), QStringLiteral("reject9@example.com"));

            // Enter walks the one-line boxes, past the password to the buttons.
            test::clickInto(w, "EditSubject");
            QCOMPARE(test::enterWalk(w, QStringLiteral("edtPassword")),
                     (QStringList{"edtContentType", "EditHeader", "EditFrom", "edtSmtp", "edtUserID", "edtPassword"}));

            test::retype(w, "edtSmtp", server.server());
            test::retype(w, "edtUserID", test::kUser);
            test::retype(w, "EditHeader", QStringLiteral("켈다 상점"));
            test::retype(w, "EditFrom", QStringLiteral("shop@example.com"));
            test::retype(w, "EditSubject", QStringLiteral("가을 할인"));
            child<QPushButton>(w, "btnSend")->click();
            QCOMPARE(messages_->texts, QStringList{QStringLiteral("SMTP 계정을 입력하세요.")});
            QCOMPARE(server.stats()["sessions"].toInt(), 0);

            test::retype(w, "edtPassword", test::kPassword);
            QVERIFY(test::hidesPassword(w, "edtPassword", test::kPassword));
            child<QPushButton>(w, "btnSend")->click();
            QVERIFY(!child<QPushButton>(w, "btnSend")->isEnabled());
            QCOMPARE(child<QTreeWidget>(w, "ListView1")->topLevelItemCount(), 3);
            QTRY_COMPARE_WITH_TIMEOUT(messages_->texts.size(), 2, 60000);
            QCOMPARE(messages_->texts.last(), QStringLiteral("메일을 모두 발송 하였습니다.!"));
            QVERIFY(child<QPushButton>(w, "btnSend")->isEnabled());
            QStringList delivered = child<QPlainTextEdit>(w, "Memo1")->toPlainText().split('\n');
            delivered.sort(); // the connections finish in any order
            QCOMPARE(delivered, (QStringList{"kim@example.com", "lee@example.com"}));
            QCOMPARE(child<QPlainTextEdit>(w, "Memo2")->toPlainText(),
                     QStringLiteral("reject9@example.com[550-No such user here]"));
            // The protocol log shows the conversation after the login, the password in no form.
            const QString shown = child<QPlainTextEdit>(w, "Memo5")->toPlainText();
            QVERIFY(!shown.contains(test::kPassword));
            QVERIFY(!shown.contains(QString::fromLatin1(test::kPassword.toUtf8().toBase64())));
            QVERIFY2(shown.contains(QStringLiteral("> *****\n")), qPrintable(shown));
            QVERIFY2(shown.contains(QStringLiteral("> MAIL FROM:<shop@example.com>")), qPrintable(shown));
            QVERIFY2(shown.contains(QStringLiteral("> RCPT TO:<reject9@example.com>")), qPrintable(shown));
            child<QPushButton>(w, "Button1")->click();
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisEmail"), nullptr));
        QVERIFY(ran);
        QCOMPARE(server.saved().size(), 2);

        IniFile ini(homeFile(QStringLiteral("Kelda.ini")));
        QCOMPARE(ini.readString("SMTP", "0"), server.server());
        QCOMPARE(ini.readString("SMTP", "1"), test::kUser);
        QCOMPARE(ini.readString("SMTP", "2"), QStringLiteral("켈다 상점"));
        QCOMPARE(ini.readString("SMTP", "3"), QStringLiteral("shop@example.com"));
        QFile file(ini.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(test::kPassword.toUtf8()));
        QVERIFY(analysis::HandedRecipients().isEmpty());
    }

    // By default the password goes only over TLS: a server without it is refused with a message
    // that names the setting, and never sees the login.
    void noPlainLoginUnlessAllowed()
    {
        test::SmtpServer server;
        QVERIFY(server.port() > 0);
        analysis::HandRecipients({customer(QStringLiteral("김철수"), QStringLiteral("kim@example.com")),
                                  customer(QStringLiteral("이영희"), QStringLiteral("lee@example.com"))});
        whenModal("FrmEmail", [&](QWidget* w) {
            typeAccount(w, server);
            child<QPushButton>(w, "btnSend")->click();
            QTRY_VERIFY_WITH_TIMEOUT(messages_->texts.contains(QStringLiteral("메일을 모두 발송 하였습니다.!")), 60000);
            QCOMPARE(messages_->texts.size(), 2);
            QCOMPARE(messages_->kinds.first(), ui::MessageKind::Error);
            QVERIFY2(messages_->texts.first().contains(QStringLiteral("[SMTP] AllowPlainLogin=1")),
                     qPrintable(messages_->texts.first()));
            QVERIFY(child<QPushButton>(w, "btnSend")->isEnabled());
            QCOMPARE(child<QPlainTextEdit>(w, "Memo1")->toPlainText(), QString());
            child<QPushButton>(w, "Button1")->click();
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisEmail"), nullptr));
        QCOMPARE(server.stats()["auth_attempts"].toInt(), 0);
        QVERIFY(server.saved().isEmpty());
    }

    // A run the kit refuses to start (an attachment that cannot be read) shows why first, then
    // ends as every run ends.
    void aRunThatCannotStartSaysWhyFirst()
    {
        allowPlainLogin();
        test::SmtpServer server;
        QVERIFY(server.port() > 0);
        analysis::HandRecipients({customer(QStringLiteral("김철수"), QStringLiteral("kim@example.com"))});
        whenModal("FrmEmail", [&](QWidget* w) {
            typeAccount(w, server);
            child<QPlainTextEdit>(w, "Memo6")->setPlainText(home_->file("없는파일.pdf"));
            child<QPushButton>(w, "btnSend")->click();
            QCOMPARE(messages_->texts.size(), 2);
            QCOMPARE(messages_->kinds.first(), ui::MessageKind::Error);
            QVERIFY2(messages_->texts.first().contains(QStringLiteral("없는파일.pdf")), qPrintable(messages_->texts.join('|')));
            QCOMPARE(messages_->texts.last(), QStringLiteral("메일을 모두 발송 하였습니다.!"));
            QVERIFY(child<QPushButton>(w, "btnSend")->isEnabled());
            child<QPushButton>(w, "Button1")->click();
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisEmail"), nullptr));
        QCOMPARE(server.stats()["sessions"].toInt(), 0);
    }

    // A server that never answers the goodbye does not hold the window: "닫기" after a run
    // returns within a second.
    void closingDoesNotWaitForTheServersGoodbye()
    {
        allowPlainLogin();
        test::SmtpServer server({QStringLiteral("--hang-quit")});
        QVERIFY(server.port() > 0);
        analysis::HandRecipients({customer(QStringLiteral("김철수"), QStringLiteral("kim@example.com")),
                                  customer(QStringLiteral("이영희"), QStringLiteral("lee@example.com"))});
        QElapsedTimer closing;
        whenModal("FrmEmail", [&](QWidget* w) {
            typeAccount(w, server);
            child<QPushButton>(w, "btnSend")->click();
            QTRY_COMPARE_WITH_TIMEOUT(messages_->texts, QStringList{QStringLiteral("메일을 모두 발송 하였습니다.!")}, 60000);
            closing.start();
            child<QPushButton>(w, "Button1")->click();
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisEmail"), nullptr));
        QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));
        QCOMPARE(server.saved().size(), 2);
    }
};

KELDA_QTEST_MAIN(TestEmail)
#include "tst_email.moc"
