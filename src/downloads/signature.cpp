#include "downloads/signature.h"

#include <sodium.h>

namespace kelda::downloads {

QByteArray DecodeKeyMaterial(const QByteArray& text, int size)
{
    if (text.size() == size)
        return text;
    const QByteArray trimmed = text.trimmed();
    if (trimmed.size() == size * 2) {
        const QByteArray hex = QByteArray::fromHex(trimmed);
        if (hex.size() == size && hex.toHex() == trimmed.toLower())
            return hex;
    }
    const auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == size)
        return decoded.decoded;
    return {};
}

QString VerifySignature(const QByteArray& content, const QByteArray& signature, const QByteArray& publicKey)
{
    if (sodium_init() < 0)
        return QStringLiteral("서명을 확인할 수 없습니다.");
    const QByteArray key = DecodeKeyMaterial(publicKey, crypto_sign_PUBLICKEYBYTES);
    if (key.isEmpty())
        return QStringLiteral("서명 확인 키가 설정되어 있지 않습니다.");
    const QByteArray sig = DecodeKeyMaterial(signature, crypto_sign_BYTES);
    if (sig.isEmpty())
        return QStringLiteral("서명 파일을 읽을 수 없습니다.");
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                    reinterpret_cast<const unsigned char*>(content.constData()),
                                    static_cast<unsigned long long>(content.size()),
                                    reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        return QStringLiteral("받은 파일 목록의 서명이 맞지 않습니다. 아무 파일도 받지 않았습니다.");
    return {};
}

} // namespace kelda::downloads
