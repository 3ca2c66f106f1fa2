/*
 * Wraps a QSerialPort in the CardPort interface and turns a COM setting into a device path.
 * PortNumber gives the port number, SerialPortPath the path that open() takes. Incoming bytes are
 * announced by received and fetched with readAll(), and a broken link ends in lost. The open state
 * of the one port_ object decides what open, close, write and dsr do.
 */
#include "devices/card_port.h"

#include "platform/ini_file.h"
#include "platform/program_home.h"

#include <QRegularExpression>
#include <QSerialPort>

namespace kelda::devices {

SerialCardPort::SerialCardPort(QObject* parent)
    : CardPort(parent)
    , port_(new QSerialPort(this))
{
    connect(port_, &QSerialPort::readyRead, this, &CardPort::received);
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A vanished device shows as a resource error; the port is useless afterwards.
        if (error == QSerialPort::ResourceError || error == QSerialPort::DeviceNotFoundError) {
            // Taken before close(), which clears the port's error text.
            const QString reason = port_->errorString();
            if (port_->isOpen())
                port_->close();
            emit lost(reason);
        }
    });
}

SerialCardPort::~SerialCardPort() = default;

bool SerialCardPort::open(const QString& path, const SerialFraming& framing)
{
    // An open port stays as it is: another path or framing takes effect only after close().
    if (port_->isOpen())
        return true;
    port_->setPortName(path);
    if (!port_->open(QIODevice::ReadWrite))
        return false;
    port_->setBaudRate(QSerialPort::Baud9600);
    // Values other than 7, 2 and 'E' fall back to 8 data bits, one stop bit and no parity.
    port_->setDataBits(framing.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    port_->setStopBits(framing.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_->setParity(framing.parity == 'E' ? QSerialPort::EvenParity : QSerialPort::NoParity);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

void SerialCardPort::close()
{
    if (!port_->isOpen())
        return;
    // A last command (the KB101S terminal's C70) must leave before the port goes.
    if (port_->bytesToWrite() > 0)
        port_->waitForBytesWritten(500);
    port_->close();
}

bool SerialCardPort::isOpen() const { return port_->isOpen(); }

bool SerialCardPort::write(const QByteArray& bytes)
{
    // True means that all bytes were accepted for sending, not that they have left the port.
    return port_->isOpen() && port_->write(bytes) == bytes.size();
}

QByteArray SerialCardPort::readAll() { return port_->readAll(); }

bool SerialCardPort::dsr() const
{
    return port_->isOpen() && (port_->pinoutSignals() & QSerialPort::DataSetReadySignal);
}

int PortNumber(const QString& setting)
{
    // The anchors admit one digit: " com3 " gives 3 after trimming and upper-casing, "COM10" gives
    // 0.
    static const QRegularExpression com(QStringLiteral("^COM([1-8])$"));
    const auto match = com.match(setting.trimmed().toUpper());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString SerialPortPath(int number)
{
    const QString key = QStringLiteral("COM%1").arg(number);
#ifdef Q_OS_WIN
    const QString platform = key;
#else
    const QString platform = QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
    return IniFile(homeFile(QStringLiteral("Kelda.ini"))).readString(QStringLiteral("Ports"), key, platform);
}

} // namespace kelda::devices
