#pragma once
// The stand-in Xroshot library of the tests (tests/fixtures/xroshot_standin) put into the
// program home under the library's own name, its scenario written, and the calls it recorded
// read back with every text as the bytes that crossed the boundary.
#include "analysis/recipients.h"
#include "messaging/xroshot_gateway.h"
#include "platform/program_home.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

namespace kelda::test {

// A handed customer with the fields the message screens read.
inline analysis::Recipient smsCustomer(const QString& name, const QString& handPhone, const QString& tel = {})
{
    analysis::Recipient r;
    r.gName = name;
    r.handPhone = handPhone;
    r.tel1 = tel;
    return r;
}

struct StandInCall {
    QByteArray name;
    QList<QByteArray> args; // integers in decimal, texts as their bytes
    QByteArray arg(int i) const { return args.value(i); }
    int number(int i) const { return args.value(i).toInt(); }
};

class XroshotStandIn {
public:
    // Copies the library into the program home (KELDA_HOME must be set already).
    explicit XroshotStandIn(const char* library = KELDA_XROSHOT_STANDIN)
    {
        const QString target = homeFile(messaging::GatewayFileName());
        QFile::remove(target);
        QFile::copy(QString::fromUtf8(library), target);
        qputenv("XROSHOT_STANDIN_SCENARIO", dir_.filePath(QStringLiteral("scenario")).toLocal8Bit());
        qputenv("XROSHOT_STANDIN_RECORD", dir_.filePath(QStringLiteral("record")).toLocal8Bit());
        setScenario({});
    }
    ~XroshotStandIn()
    {
        qunsetenv("XROSHOT_STANDIN_SCENARIO");
        qunsetenv("XROSHOT_STANDIN_RECORD");
    }

    // Lines "key=value" as the stand-in reads them.
    void setScenario(const QByteArray& text)
    {
        QFile f(dir_.filePath(QStringLiteral("scenario")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
    }

    // The calls recorded so far, in order; only those of one entry point when named.
    QList<StandInCall> calls(const QByteArray& only = {}) const
    {
        QList<StandInCall> out;
        QFile f(dir_.filePath(QStringLiteral("record")));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QList<QByteArray> parts = line.split('|');
            StandInCall call;
            call.name = parts.takeFirst();
            if (!only.isEmpty() && call.name != only)
                continue;
            const QByteArray kinds = textKinds(call.name);
            for (int i = 0; i < parts.size(); ++i)
                call.args << (i < kinds.size() && kinds[i] == 's' ? QByteArray::fromHex(parts[i]) : parts[i]);
            out << call;
        }
        return out;
    }

private:
    // Which recorded arguments are texts ('s') and which integers ('n'), per entry point.
    static QByteArray textKinds(const QByteArray& name)
    {
        if (name == "fn_x_bind")
            return "nsssnnnn";
        if (name == "fn_x_unbind")
            return "ss";
        if (name == "fn_x_user_info" || name == "fn_x_money_status")
            return "ssss";
        if (name == "fn_x_submit_2")
            return "nnnssssnsssnnsssns";
        return {};
    }

    QTemporaryDir dir_;
};

} // namespace kelda::test
