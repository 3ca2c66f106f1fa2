#include "messaging/email_run.h"

namespace kelda::messaging {

EmailRun::EmailRun(QObject* parent) : QObject(parent)
{
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &EmailRun::onTimer);
    connect(&kit_, &TEmailServer::OnEmailConnected, this,
            [this](int slot) { setState(slot, QStringLiteral("Connected!!")); });
    connect(&kit_, &TEmailServer::OnEmailMailFrom, this,
            [this](int slot) { setState(slot, QStringLiteral("MailFrom OK!!")); });
    connect(&kit_, &TEmailServer::OnEMailValid, this,
            [this](int slot) { setState(slot, QStringLiteral("Email Valid!!")); });
    connect(&kit_, &TEmailServer::OnEmailSent, this, [this](int slot) {
        setState(slot, QStringLiteral("Email Send......."));
        delivered_ << slots_[slot].address;
        emit listsChanged();
    });
    connect(&kit_, &TEmailServer::OnEmailQuit, this, &EmailRun::nextAddress);
    connect(&kit_, &TEmailServer::OnEMailProcessed, this, &EmailRun::onProcessed);
    connect(&kit_, &TEmailServer::OnSendRetry, this, [this](int slot, const QString& kind) {
        if (slots_[slot].address.isEmpty()) return;
        setState(slot, kind == QLatin1String("MX") ? QStringLiteral("Retrying next MX")
                                                   : QStringLiteral("Normal Resending"));
    });
    connect(&kit_, &TEmailServer::OnDisplayMsg, this, [this](int, const QString& message) {
        if (log_.size() >= kLogLines) log_.removeFirst();
        log_ << message;
        emit listsChanged();
    });
    connect(&kit_, &TEmailServer::OnFinished, this, [this] {
        running_ = false;
        timer_.stop();
        emit finished();
    });
}

void EmailRun::setState(int slot, const QString& state)
{
    slots_[slot].state = state;
    emit slotChanged(slot);
}

QString EmailRun::start(const QStringList& recipients, const SmtpAccount& account,
                        const MailContent& content)
{
    startFailed_ = false;
    notice_.clear();
    queue_.clear();
    for (const QString& r : recipients) queue_ << r;
    if (queue_.isEmpty()) return QStringLiteral("발송할 인원이 없습니다.");
    SmtpAccount trimmed = account;
    trimmed.server = account.server.trimmed();
    if (trimmed.server.isEmpty() || account.userId.isEmpty() || account.password.isEmpty())
        return QStringLiteral("SMTP 계정을 입력하세요.");
    if (content.senderName.isEmpty() || content.senderAddress.isEmpty())
        return QStringLiteral("보내는 사람 메일 정보를 입력하세요.");
    kit_.setAccount(trimmed);
    kit_.setContent(content);
    kit_.setTimeoutSeconds(200);
    running_ = true;
    timer_.start();

    slots_.clear();
    QStringList first;
    while (first.size() < TEmailServer::kMaxConnections && !queue_.isEmpty() &&
           !queue_.first().trimmed().isEmpty()) {
        first << queue_.takeFirst();
        slots_.push_back({first.last(), QStringLiteral("Connecting..."), QStringLiteral("nil"),
                          QStringLiteral("0")});
    }
    const QString error = kit_.start(static_cast<int>(first.size()));
    if (!error.isEmpty()) {
        running_ = false;
        timer_.stop();
        startFailed_ = true;
        return error;
    }
    for (int i = 0; i < first.size(); ++i) kit_.sendOn(i, first[i].trimmed());
    emit listsChanged();
    return {};
}

void EmailRun::abort()
{
    for (int i = 0; i < slots_.size(); ++i) setState(i, QString());
    kit_.stop();
}

void EmailRun::nextAddress(int slot)
{
    kit_.resetSlot(slot);
    EmailSlot& s = slots_[slot];
    s.no = QStringLiteral(">");
    if (!queue_.isEmpty() && !queue_.first().isEmpty()) {
        s.address = queue_.takeFirst();
        kit_.sendOn(slot, s.address.trimmed());
    } else {
        s.address.clear();
        s.state.clear();
    }
    emit slotChanged(slot);
    emit listsChanged();
}

void EmailRun::onProcessed(int slot, int retry, int mxIndex, int error, const QString&,
                           const QString& text)
{
    EmailSlot& s = slots_[slot];
    if (error == TEmailServer::kNoTlsError) {
        // Every other address would meet the same server: the run ends here, with the reason.
        failed_ << QStringLiteral("%1[%2-%3]").arg(s.address).arg(error).arg(text);
        notice_ = text;
        emit listsChanged();
        abort();
        return;
    }
    if (retry < 2 && error > 0) {
        s.no = QString::number(retry);
        emit slotChanged(slot);
        if (error > TEmailServer::kNetworkErrorBase) {
            kit_.sendOn(slot, s.address.trimmed());
            return;
        }
        if (mxIndex != -1) return; // a next exchanger would be tried; this kit uses none
    }
    if (error <= 0) return;
    failed_ << QStringLiteral("%1[%2-%3]").arg(s.address).arg(error).arg(text);
    nextAddress(slot);
}

void EmailRun::onTimer()
{
    bool anyAddress = false;
    for (int i = 0; i < slots_.size(); ++i) {
        slots_[i].tick = QString::number(kit_.tick(i));
        emit slotChanged(i);
        if (!slots_[i].address.isEmpty()) anyAddress = true;
    }
    if (!anyAddress) kit_.stop();
}

} // namespace kelda::messaging
