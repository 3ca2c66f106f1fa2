#include "downloads/transfer_meter.h"

#include <cmath>

namespace kelda::downloads {

void TransferMeter::begin(qint64 expected)
{
    expected_ = expected < 0 ? 0 : expected;
    speed_ = 0;
}

QString TransferMeter::report(qint64 bytesSoFar, qint64 elapsedMs, bool upload)
{
    // The whole seconds are counted modulo 65536, the milliseconds added on.
    const double elapsed = static_cast<double>((elapsedMs / 1000) % 65536) + static_cast<double>(elapsedMs % 1000) / 1000.0;
    if (elapsed > 0)
        speed_ = static_cast<double>(bytesSoFar) / 1024.0 / elapsed;
    QString remaining;
    // Without a length, or past it, there is no remaining time to tell (the 16-bit count would
    // show a negative rest as some eighteen hours).
    if (speed_ > 0 && expected_ > 0 && bytesSoFar <= expected_) {
        const double seconds = static_cast<double>(expected_ - bytesSoFar) / 1024.0 / speed_;
        const auto whole = static_cast<long long>(std::trunc(seconds));
        remaining = RemainingTimeText(static_cast<unsigned>(((whole % 65536) + 65536) % 65536));
    }
    return (upload ? QStringLiteral("Uploade Speed ") : QStringLiteral("Download Speed "))
        + QString::number(speed_, 'f', 2) + QStringLiteral(" KB/s; ") + remaining;
}

QString RemainingTimeText(unsigned seconds)
{
    return QStringLiteral("남은 시간 : ") + QString::asprintf("%2u:%2u:%2u", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

QStringList LogLines(const QByteArray& data, bool sent, int maxChars)
{
    const QString prefix = sent ? QStringLiteral("->> ") : QStringLiteral("<<- ");
    QStringList lines;
    QString current;
    const auto flush = [&] {
        lines.append(prefix + current.left(maxChars));
        current.clear();
    };
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\r') {
            flush();
            if (i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        current.append(u >= 0x20 && u < 0x7f ? QChar(u) : (c == '\t' ? QChar(u' ') : QChar(u'.')));
    }
    if (!current.isEmpty())
        flush();
    return lines;
}

bool IsRedLogLine(const QString& line)
{
    return line.indexOf(QStringLiteral(">>")) >= 1;
}

} // namespace kelda::downloads
