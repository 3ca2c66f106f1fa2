#pragma once
// The standard output of a helper program the tests read results with (pdftotext, pdfinfo,
// zbarimg): empty when it cannot be started or says nothing within a minute.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kelda::test {

inline QString programOutput(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace kelda::test
