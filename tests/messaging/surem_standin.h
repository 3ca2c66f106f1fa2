#pragma once
// The Surem stand-in library (tests/fixtures/surem_standin) put into a test's program home under
// the service library's name, its scenario written and its record of calls read back.
#include "messaging/surem.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelda::test {

class SuremStandIn {
public:
    struct Call {
        QString entry;
        QList<QByteArray> args; // integers in decimal, texts as hex
        int code = 0;
        QByteArray text(int i) const { return QByteArray::fromHex(args.value(i)); }
        int number(int i) const { return args.value(i).toInt(); }
    };

    // Copies the stand-in (or the one without "SMSUnitSend") into the home folder.
    explicit SuremStandIn(const QString& home, bool partial = false) : home_(home)
    {
        const QString target = home_ + '/' + messaging::SuremLibraryFileName();
        QFile::remove(target);
        ok_ = QFile::copy(QString::fromUtf8(partial ? KELDA_SUREM_STANDIN_PARTIAL : KELDA_SUREM_STANDIN), target);
    }
    bool ok() const { return ok_; }

    // Lines "name value" (see the stand-in's source); values are bytes as written.
    void setScenario(const QByteArray& lines)
    {
        QFile f(home_ + QStringLiteral("/surem_standin.txt"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(lines);
    }

    QList<Call> calls(const QString& entry = {}) const
    {
        QList<Call> out;
        QFile f(home_ + QStringLiteral("/surem_standin.calls"));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            QList<QByteArray> fields = line.split('\t');
            Call call;
            call.entry = QString::fromLatin1(fields.takeFirst());
            if (!fields.isEmpty() && fields.last().startsWith('=')) call.code = fields.takeLast().mid(1).toInt();
            call.args = fields;
            if (entry.isEmpty() || call.entry == entry) out << call;
        }
        return out;
    }

    QStringList entries() const
    {
        QStringList names;
        for (const Call& c : calls()) names << c.entry;
        return names;
    }

    void clearCalls() const { QFile::remove(home_ + QStringLiteral("/surem_standin.calls")); }

private:
    QString home_;
    bool ok_ = false;
};

} // namespace kelda::test
