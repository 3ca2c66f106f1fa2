#include "text/cp949.h"

#include <QSysInfo>

#ifdef Q_OS_WIN
#include <qt_windows.h> // windows.h without the min and max macros
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kelda::cp949 {
namespace {

#ifdef Q_OS_WIN
// Windows' own code page 949 is the same Unified Hangul Code. Converted as iconv does on Linux:
// an unconvertible UTF-16 unit becomes one '?', a byte that starts no valid character one
// U+FFFD, and the conversion goes on with the next byte.
constexpr UINT kCodePage = 949;

QByteArray encodeUnits(const wchar_t* units, int count, bool* lossy)
{
    BOOL usedDefault = FALSE;
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(kCodePage, flags, units, count, nullptr, 0, "?", &usedDefault);
    QByteArray out(qMax(n, 0), Qt::Uninitialized);
    if (n > 0)
        WideCharToMultiByte(kCodePage, flags, units, count, out.data(), n, "?", &usedDefault);
    *lossy = n <= 0 || usedDefault;
    return out;
}

QByteArray windowsEncode(const QString& text)
{
    const auto* units = reinterpret_cast<const wchar_t*>(text.utf16());
    bool lossy = false;
    QByteArray out = encodeUnits(units, int(text.size()), &lossy);
    if (!lossy)
        return out;
    // Unit by unit, so that each unconvertible unit (a surrogate half too) is one '?'.
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QByteArray one = encodeUnits(units + i, 1, &lossy);
        out += lossy ? QByteArray("?") : one;
    }
    return out;
}

QString windowsDecode(const QByteArray& bytes)
{
    // Windows reads a lone 0x80 as U+0080; in CP949 it starts nothing, as glibc has it.
    const bool has80 = bytes.contains('\x80');
    const int n = has80 ? 0 : MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.constData(), int(bytes.size()), nullptr, 0);
    if (n > 0) {
        QString out(n, Qt::Uninitialized);
        MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.constData(), int(bytes.size()),
                            reinterpret_cast<wchar_t*>(out.data()), n);
        return out;
    }
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar c = uchar(bytes[i]);
        if (c < 0x80) {
            out += QChar(c);
            ++i;
            continue;
        }
        wchar_t w[2];
        if (i + 1 < bytes.size() && c != 0x80
            && MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.constData() + i, 2, w, 2) == 1) {
            out += QChar(char16_t(w[0]));
            i += 2;
        } else {
            out += QChar(QChar::ReplacementCharacter);
            ++i;
        }
    }
    return out;
}
#else
// One converter per direction and thread; iconv descriptors keep shift state and are not
// thread-safe, and opening them costs more than a conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("CP949 conversion is not available (iconv)");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all input; an unconvertible or invalid unit of inputUnit bytes is replaced.
    QByteArray run(const QByteArray& in, int inputUnit, const QByteArray& replacement)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        QByteArray out;
        out.resize(in.size() * 2 + 8);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = size_t(in.size());
        char* dst = out.data();
        size_t dstLeft = size_t(out.size());
        while (srcLeft > 0) {
            if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
                break;
            if (errno == E2BIG) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
                continue;
            }
            // EILSEQ or EINVAL: skip one unit and put the replacement in its place.
            const size_t skip = std::min<size_t>(size_t(inputUnit), srcLeft);
            src += skip;
            srcLeft -= skip;
            if (dstLeft < size_t(replacement.size()) + 4) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2 + replacement.size());
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
            }
            memcpy(dst, replacement.constData(), size_t(replacement.size()));
            dst += replacement.size();
            dstLeft -= size_t(replacement.size());
        }
        out.resize(dst - out.data());
        return out;
    }

private:
    iconv_t cd_;
};

// QString holds UTF-16 in host byte order.
constexpr const char* kUtf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

Converter& toCp949()
{
    thread_local Converter c("CP949", kUtf16);
    return c;
}

Converter& fromCp949()
{
    thread_local Converter c(kUtf16, "CP949");
    return c;
}

QByteArray utf16Bytes(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}
#endif

} // namespace

QByteArray encode(const QString& text)
{
    if (text.isEmpty())
        return {};
#ifdef Q_OS_WIN
    return windowsEncode(text);
#else
    // A surrogate pair that fails is replaced unit by unit; good enough for '?'.
    return toCp949().run(utf16Bytes(text), 2, QByteArray("?"));
#endif
}

QString decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    // Below 0x80 CP949 is ASCII, which most stored text is.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
#ifdef Q_OS_WIN
    return windowsDecode(bytes);
#else
    const QByteArray replacement("\xFD\xFF", 2);
    const QByteArray utf16 = fromCp949().run(bytes, 1, replacement);
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
#endif
}

int byteLength(const QString& text)
{
    int n = 0;
    for (QChar c : text)
        n += c.unicode() < 0x80 ? 1 : 0;
    if (n == text.size())
        return n;
    return int(encode(text).size());
}

bool fits(const QString& text, int maxBytes)
{
    return byteLength(text) <= maxBytes;
}

QByteArray cutBytes(const QByteArray& bytes, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (bytes.size() <= maxBytes)
        return bytes;
    int i = 0;
    while (i < bytes.size()) {
        const int width = isLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return bytes.left(i);
}

QString cut(const QString& text, int maxBytes)
{
    const QByteArray bytes = encode(text);
    if (bytes.size() <= maxBytes)
        return text;
    // Every UTF-16 unit became exactly one CP949 character (CP949 holds only BMP characters,
    // and an unconvertible unit became one '?'), so counting the characters that fit gives
    // the prefix of the original text; decoding the cut bytes would turn those into '?'.
    const QByteArray kept = cutBytes(bytes, maxBytes);
    qsizetype units = 0;
    for (qsizetype i = 0; i < kept.size(); ++units)
        i += isLeadByte(static_cast<unsigned char>(kept[i])) ? 2 : 1;
    if (units > 0 && text.at(units - 1).isHighSurrogate())
        --units;
    return text.left(units);
}

} // namespace kelda::cp949
