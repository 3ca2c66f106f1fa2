#pragma once
// The Xroshot send run: the recipients read from the analysis hand-off (names cleaned, numbers
// filtered), their split into batches for the gateway, the send time, and the run itself, which
// submits the batches one after another with retries and counts the results the service
// reports back per batch.
#include "analysis/recipients.h"
#include "messaging/xroshot_gateway.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace kelda::messaging {

// One row of the recipient grid: name, mobile number and other number (digits, or empty when
// not kept), and its check box.
struct XroshotRow {
    QString name, mobile, other;
    bool checked = true;
};

// The name without blanks, ":" and ";" (they would break the batch text), "성명없음" when
// nothing is left.
QString CleanRecipientName(const QString& name);
// The digits of a mobile number when there are at least 10 and they begin "01", else empty.
QString KeptMobileNumber(const QString& handPhone);
// The digits of another telephone number when there are at least 9 and they begin "0", else
// empty.
QString KeptOtherNumber(const QString& tel);
// The rows for the customers that have at least one kept number, in their order.
QList<XroshotRow> ReadXroshotRecipients(const QList<analysis::Recipient>& customers);

inline constexpr int kBatchRecipients = 100;
inline constexpr int kBatchBytes = 3300;
inline constexpr int kMaxBatches = 100;

enum class BatchMode { Sms, Tts };
// The voice run's first choice of number ("기본 발송 정보").
enum class VoiceNumber { Phone, Mobile };

// One batch: its "name:number;" entries and how many.
struct SendList {
    QString text;
    int count = 0;
};

struct Batches {
    QList<SendList> lists; // slot n-1 is batch number n
    int total = 0;         // recipients in all batches
    bool overflow = false; // more than kMaxBatches batches would be needed: nothing may be sent
    int count() const { return int(lists.size()); }
};

// The checked rows with a number for the mode, at most kBatchRecipients and kBatchBytes CP949
// bytes of entries a batch. The SMS takes the mobile number; the voice run the preferred
// number, else the other one.
Batches BuildBatches(const QList<XroshotRow>& rows, BatchMode mode, VoiceNumber preference = VoiceNumber::Phone);
inline const char* const kTooManyBatchesMessage =
    "동시 전송할 인원수가 허용범위를 초과하였습니다.\r\r분할하여 발송하시기 바랍니다.";

// "YYYYMMDDhhmmss": the reserved day, hour and minute with "00" seconds, or now plus 0.003 day
// when not reserved.
QString SendTimeText(bool reserved, const QDate& day, const QString& hour, const QString& minute, const QDateTime& now);
// True when the send time lies before now, compared to the second.
bool IsPastSendTime(const QString& sendTime, const QDateTime& now);
// The hour a reservation starts at: now plus 0.05 day, two digits.
QString ReservationHour(const QDateTime& now);

// The send run of one screen opening. Submits each batch and waits `pause` after an accepted
// one; a refused batch is logged and tried again, and given up when the run's retry count
// passes 3 (the count is not reset by accepted batches). Never blocks: the steps run from the
// event loop, so the window keeps answering and stop() ends the run before its next batch.
class XroshotRun : public QObject {
    Q_OBJECT
public:
    explicit XroshotRun(XroshotGateway& gateway, QObject* parent = nullptr);

    void setPause(int milliseconds) { pause_ = milliseconds; }
    // Starts the run over the batches; `batch` gives kind, subject, send time, call-back number,
    // answer count and text (its number, count and recipients come from each batch).
    void start(const Batches& batches, const XroshotGateway::Batch& batch);
    void stop();
    bool running() const { return running_; }
    bool stopped() const { return stopped_; }

    int successCount() const { return success_; }
    int failureCount() const { return failure_; }
    int submitted() const { return submitted_; } // batches done (accepted or given up)
    int batchCount() const { return int(batches_.lists.size()); }
    const QStringList& log() const { return log_; }
    const QStringList& failedList() const { return failed_; }

    // A batch's result as the service reports it. The service names the batch by its number
    // only, and the SMS and the voice run of one opening both count from 1: a result counts for
    // this run only when this run has submitted that batch and has no result for it yet. Any
    // other (a late answer to an earlier run) is logged and dropped.
    void submitResult(int serviceCode, int batchNumber, int charge);

signals:
    void logged(const QString& line);
    void failedListed(const QString& recipients);
    void countsChanged();
    void progress(int batchNumber); // the last accepted batch
    void finished();

private:
    void step();
    void addLog(const QString& line);

    XroshotGateway& gateway_;
    QTimer timer_;
    Batches batches_;
    XroshotGateway::Batch batch_;
    int pause_ = 2000;
    int next_ = 1;
    int retries_ = 0;
    int submitted_ = 0;
    int success_ = 0;
    int failure_ = 0;
    bool running_ = false;
    bool stopped_ = false;
    QStringList log_;
    QStringList failed_;
    QList<int> awaiting_; // batches of this run submitted without a result yet
};

} // namespace kelda::messaging
