#pragma once
// A pair of connected pseudo-terminals made by socat: what one end writes, the other reads,
// as over a null-modem cable. The program opens one end as its serial port, a device simulator
// the other. unplug() ends socat, as if the cable were pulled.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kelda::test {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return ok_; }
    QString programEnd() const { return dir_.filePath(QStringLiteral("program")); }
    QString deviceEnd() const { return dir_.filePath(QStringLiteral("device")); }
    void unplug();

private:
    QTemporaryDir dir_;
    QProcess socat_;
    bool ok_ = false;
};

// Writes "COM<number>=<path>" into [Ports] of the test's Kelda.ini.
void mapSerialPort(int number, const QString& path);

} // namespace kelda::test
