#pragma once
// Korean text as the shop's devices, files and field widths count it: the Windows code page
// 949 (CP949, a superset of EUC-KR), where a Hangul syllable takes two bytes.
#include <QByteArray>
#include <QString>

namespace kelda::cp949 {

// UTF-16 to CP949 bytes. Each UTF-16 unit of a character CP949 cannot hold becomes '?'.
QByteArray encode(const QString& text);
// CP949 bytes to UTF-16. Invalid sequences become U+FFFD.
QString decode(const QByteArray& bytes);
// The number of bytes the text takes in CP949.
int byteLength(const QString& text);
// True when the text fits into maxBytes bytes of CP949.
bool fits(const QString& text, int maxBytes);
// The longest prefix of the bytes that is at most maxBytes long and ends on a character
// boundary (a two-byte character is never split).
QByteArray cutBytes(const QByteArray& bytes, int maxBytes);
// The same on text: the longest prefix whose CP949 form takes at most maxBytes bytes.
QString cut(const QString& text, int maxBytes);
// True when the byte is the first byte of a two-byte CP949 character.
inline bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

} // namespace kelda::cp949
