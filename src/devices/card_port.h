#pragma once
// The serial link to a card device, behind a small interface: the program talks to a real
// serial port (or a pseudo-terminal) through SerialCardPort, and a test can put a port in
// between whose DSR line it raises itself, as a pseudo-terminal has none.
#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

namespace kelda::devices {

struct SerialFraming {
    int dataBits = 8;
    int stopBits = 1;
    char parity = 'N'; // 'N' none, 'E' even
};

class CardPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // All card devices run at 9600 baud.
    virtual bool open(const QString& path, const SerialFraming& framing) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool write(const QByteArray& bytes) = 0;
    virtual QByteArray readAll() = 0;
    // The device's DSR line: on while a card sits in a PET terminal.
    virtual bool dsr() const = 0;

signals:
    void received();
    // The device went away (unplugged) or the link broke; the port is closed by then.
    void lost(const QString& reason);
};

class SerialCardPort : public CardPort {
    Q_OBJECT
public:
    explicit SerialCardPort(QObject* parent = nullptr);
    ~SerialCardPort() override;
    bool open(const QString& path, const SerialFraming& framing) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    QByteArray readAll() override;
    bool dsr() const override;

private:
    QSerialPort* port_;
};

// "COM1" to "COM8" give 1 to 8; anything else 0 (no port).
int PortNumber(const QString& setting);
// The device path of port 1 to 8: key "COMn" of section [Ports] in "Kelda.ini", else the
// platform's serial device ("COMn" on Windows, /dev/ttyS(n-1) elsewhere).
QString SerialPortPath(int number);

} // namespace kelda::devices
