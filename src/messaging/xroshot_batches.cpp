#include "messaging/xroshot_batches.h"

#include "text/cp949.h"
#include "text/format_float.h"

namespace kelda::messaging {
namespace {

QString digitsOf(const QString& text)
{
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9') digits += c;
    return digits;
}

QString formatCount(double value)
{
    return FormatFloat(QStringLiteral("###,##0"), value);
}

} // namespace

QString CleanRecipientName(const QString& name)
{
    QString cleaned = name;
    cleaned.remove(u' ').remove(u':').remove(u';');
    return cleaned.isEmpty() ? QStringLiteral("성명없음") : cleaned;
}

QString KeptMobileNumber(const QString& handPhone)
{
    const QString digits = digitsOf(handPhone);
    return digits.size() >= 10 && digits.startsWith(QLatin1String("01")) ? digits : QString();
}

QString KeptOtherNumber(const QString& tel)
{
    const QString digits = digitsOf(tel);
    return digits.size() >= 9 && digits.startsWith(u'0') ? digits : QString();
}

QList<XroshotRow> ReadXroshotRecipients(const QList<analysis::Recipient>& customers)
{
    QList<XroshotRow> rows;
    for (const analysis::Recipient& c : customers) {
        XroshotRow row;
        row.name = CleanRecipientName(c.gName);
        row.mobile = KeptMobileNumber(c.handPhone);
        row.other = KeptOtherNumber(c.tel1);
        if (!row.mobile.isEmpty() || !row.other.isEmpty())
            rows << row;
    }
    return rows;
}

Batches BuildBatches(const QList<XroshotRow>& rows, BatchMode mode, VoiceNumber preference)
{
    Batches b;
    QList<SendList> lists(kMaxBatches);
    int j = 1;
    int n = 0;
    for (const XroshotRow& row : rows) {
        if (!row.checked)
            continue;
        QString number;
        if (mode == BatchMode::Sms)
            number = row.mobile;
        else if (preference == VoiceNumber::Phone)
            number = row.other.isEmpty() ? row.mobile : row.other;
        else
            number = row.mobile.isEmpty() ? row.other : row.mobile;
        if (number.isEmpty())
            continue;
        const QString entry = row.name + u':' + number + u';';
        if (n >= kBatchRecipients) {
            ++j;
            n = 0;
        }
        if (j <= kMaxBatches && cp949::byteLength(lists[j - 1].text + entry) > kBatchBytes) {
            ++j;
            n = 0;
        }
        if (j > kMaxBatches) {
            b.overflow = true;
            b.total = 0;
            return b;
        }
        lists[j - 1].text += entry;
        ++n;
        lists[j - 1].count = n;
        ++b.total;
    }
    if (b.total > 0)
        b.lists = lists.mid(0, j);
    return b;
}

QString SendTimeText(bool reserved, const QDate& day, const QString& hour, const QString& minute, const QDateTime& now)
{
    if (reserved)
        return day.toString(QStringLiteral("yyyyMMdd")) + hour + minute + QStringLiteral("00");
    // 0.003 day
    return now.addMSecs(259200).toString(QStringLiteral("yyyyMMddHHmmss"));
}

bool IsPastSendTime(const QString& sendTime, const QDateTime& now)
{
    return sendTime < now.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString ReservationHour(const QDateTime& now)
{
    // 0.05 day
    return now.addSecs(72 * 60).toString(QStringLiteral("HH"));
}

XroshotRun::XroshotRun(XroshotGateway& gateway, QObject* parent) : QObject(parent), gateway_(gateway)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &XroshotRun::step);
    connect(&gateway_, &XroshotGateway::submitResult, this, &XroshotRun::submitResult);
}

void XroshotRun::start(const Batches& batches, const XroshotGateway::Batch& batch)
{
    batches_ = batches;
    batch_ = batch;
    next_ = 1;
    retries_ = 0;
    submitted_ = 0;
    success_ = 0;
    failure_ = 0;
    log_.clear();
    failed_.clear();
    awaiting_.clear(); // what an earlier run still waits for no longer counts
    stopped_ = false;
    running_ = true;
    emit countsChanged();
    timer_.start(0);
}

void XroshotRun::stop()
{
    if (!running_)
        return;
    timer_.stop();
    stopped_ = true;
    running_ = false;
    addLog(QStringLiteral("전송을 중지하였습니다. (%1/%2 회차)").arg(submitted_).arg(batchCount()));
    emit finished();
}

void XroshotRun::addLog(const QString& line)
{
    log_ << line;
    emit logged(line);
}

void XroshotRun::step()
{
    if (!running_)
        return;
    if (next_ > batchCount()) {
        running_ = false;
        emit finished();
        return;
    }
    const SendList& slot = batches_.lists[next_ - 1];
    XroshotGateway::Batch b = batch_;
    b.number = next_;
    b.count = slot.count;
    b.recipients = slot.text;
    const int call = gateway_.submit(b);
    if (call == 1) {
        awaiting_ << next_;
        emit progress(next_);
        ++next_;
        ++submitted_;
        timer_.start(next_ > batchCount() ? 0 : pause_);
        return;
    }
    addLog(QStringLiteral("발송 [%1] : ").arg(next_) + CallCodeText(call));
    ++retries_;
    if (retries_ > 3) {
        ++next_;
        ++submitted_;
        retries_ = 0;
    }
    timer_.start(0);
}

void XroshotRun::submitResult(int serviceCode, int batchNumber, int charge)
{
    if (!awaiting_.removeOne(batchNumber)) {
        addLog(QStringLiteral("이전 발송의 결과 : [%1] ").arg(batchNumber) + ServiceCodeText(serviceCode)
               + QStringLiteral(" (이번 발송에 세지 않음)"));
        return;
    }
    addLog(QStringLiteral("전송결과 : ") + ServiceCodeText(serviceCode));
    const SendList& slot = batches_.lists[batchNumber - 1];
    if (serviceCode != 0) {
        failed_ << slot.text;
        emit failedListed(slot.text);
        failure_ += slot.count;
    } else {
        addLog(QStringLiteral("  발송회차 = %1  부과요금 = ").arg(batchNumber, 3, 10, QLatin1Char('0')) +
               formatCount(charge));
        success_ += slot.count;
    }
    emit countsChanged();
}

} // namespace kelda::messaging
