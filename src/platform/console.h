#pragma once
// Lines of the command-line tools. On Windows a console gets the text as UTF-16 (right under
// any code page), and output sent to a file or a pipe is written in the console's code page
// (949 on a Korean Windows), which is what batch files and Task Scheduler logs read there.
// Elsewhere the text goes out as UTF-8.
#include <QString>

#include <cstdio>

namespace kelda {

// Writes the text as it stands (add the line end yourself) and flushes the stream.
void writeConsole(std::FILE* stream, const QString& text);

// The bytes writeConsole sends to a redirected stream: UTF-8, or on Windows the given code page.
QByteArray consoleBytes(const QString& text, unsigned codePage);
// The code page of that stream: the console's, else the system's OEM code page (Windows); 0
// (UTF-8) elsewhere. A program reading a tool through a pipe decodes with the same.
unsigned redirectedCodePage();
// Such bytes as text, with Windows' line ends ("\r\n") as '\n'.
QString consoleText(const QByteArray& bytes, unsigned codePage);

} // namespace kelda
