#include "platform/console.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif

namespace kelda {

QByteArray consoleBytes(const QString& text, unsigned codePage)
{
#ifdef Q_OS_WIN
    const auto wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int n = WideCharToMultiByte(codePage, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    QByteArray out(n, Qt::Uninitialized);
    WideCharToMultiByte(codePage, 0, wide, int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
#else
    Q_UNUSED(codePage)
    return text.toUtf8();
#endif
}

QString consoleText(const QByteArray& bytes, unsigned codePage)
{
#ifdef Q_OS_WIN
    const int n = MultiByteToWideChar(codePage, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(codePage, 0, bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t*>(out.data()), n);
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // a text stream's line ends
#else
    Q_UNUSED(codePage)
    return QString::fromUtf8(bytes);
#endif
}

unsigned redirectedCodePage()
{
#ifdef Q_OS_WIN
    const UINT cp = GetConsoleOutputCP();
    return cp ? cp : GetOEMCP();
#else
    return 0;
#endif
}

void writeConsole(std::FILE* stream, const QString& text)
{
#ifdef Q_OS_WIN
    std::fflush(stream);
    const HANDLE h = HANDLE(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
        DWORD written = 0;
        WriteConsoleW(h, text.utf16(), DWORD(text.size()), &written, nullptr);
        return;
    }
#endif
    const QByteArray bytes = consoleBytes(text, redirectedCodePage());
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace kelda
