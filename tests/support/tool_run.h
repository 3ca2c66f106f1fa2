#pragma once
#include "platform/console.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace kelda::test {

// A command-line tool of the program run as a shop's scheduler runs it: without KELDA_HOME,
// with its own runtime folder (so that only the lock a test takes counts). A tool that does not
// start or end within two minutes fails the test.
struct ToolResult {
    int exitCode = -1;
    QString out, err;
};

inline ToolResult runTool(const QString& tool, const QStringList& args, const QString& runtimeDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.remove(QStringLiteral("KELDA_HOME"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KELDA_BINARY_DIR "/") + tool, args);
    ToolResult r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        ADD_FAILURE() << tool.toStdString() << " did not run: " << p.errorString().toStdString();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // As a batch file reads it: in the code page the tool writes to a pipe.
    r.out = consoleText(p.readAllStandardOutput(), redirectedCodePage()).trimmed();
    r.err = consoleText(p.readAllStandardError(), redirectedCodePage()).trimmed();
    return r;
}

} // namespace kelda::test
