/*
 * Starts socat with two linked terminals and polls until both links exist in the temporary folder.
 * Only then does ok() turn true, so a test checks it before it opens either end. mapSerialPort
 * stands apart from the pair and only records a path under a COM number.
 */
#include "pty_pair.h"

#include "platform/ini_file.h"
#include "platform/program_home.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace kelda::test {

PtyPair::PtyPair()
{
    const auto end = [this](const QString& path) { return QStringLiteral("pty,raw,echo=0,link=%1").arg(path); };
    socat_.start(QStringLiteral("socat"), {end(programEnd()), end(deviceEnd())});
    if (!socat_.waitForStarted(5000))
        return;
    // socat makes the links once both terminals exist.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(programEnd()) && QFileInfo::exists(deviceEnd())) {
            ok_ = true;
            return;
        }
        QThread::msleep(10);
    }
}

PtyPair::~PtyPair() { unplug(); }

void PtyPair::unplug()
{
    // Makes a repeated call harmless, as when a test unplugs and the destructor follows.
    if (socat_.state() == QProcess::NotRunning)
        return;
    socat_.terminate();
    if (!socat_.waitForFinished(3000)) {
        socat_.kill();
        socat_.waitForFinished(3000);
    }
}

void mapSerialPort(int number, const QString& path)
{
    IniFile(homeFile(QStringLiteral("Kelda.ini"))).writeString(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(number), path);
}

} // namespace kelda::test
