#pragma once
// What the transfer display shows, apart from the window: the speed and remaining time of the
// status panel, and the log lines made of the data sent and received.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelda::downloads {

// The speed and the remaining time of a running transfer.
class TransferMeter {
public:
    // When the transfer begins: expected size in bytes (0 when unknown), speed back to 0.
    void begin(qint64 expected);
    // A progress report: bytes so far after elapsedMs milliseconds since the start. Gives the
    // status panel's text, "Download Speed 64.00 KB/s; 남은 시간 :  0: 0:16" (for an upload
    // "Uploade Speed ..."). The remaining time is left out when the size is unknown.
    QString report(qint64 bytesSoFar, qint64 elapsedMs, bool upload = false);
    // When the transfer ends: speed back to 0.
    void end() { speed_ = 0; }

    double speed() const { return speed_; } // KB/s
    qint64 expected() const { return expected_; }

private:
    qint64 expected_ = 0;
    double speed_ = 0;
};

// "남은 시간 : " and the hours, minutes and seconds of a number of seconds, each at least two
// characters wide, padded with blanks.
QString RemainingTimeText(unsigned seconds);

// The data of one send or receive report as log lines: cut at each carriage return (a line
// feed right after it dropped), each with the prefix "->> " (sent) or "<<- " (received).
// Bytes that are not text are shown as "." so that a binary body does not garble the list,
// and a line is cut at maxChars characters.
QStringList LogLines(const QByteArray& data, bool sent, int maxChars = 200);

// A log line is drawn in red when ">>" first occurs at its second character or later, in blue
// otherwise.
bool IsRedLogLine(const QString& line);

} // namespace kelda::downloads
