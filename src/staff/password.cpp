#include "staff/password.h"

#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "text/cp949.h"

#include <sodium.h>

#include <stdexcept>

namespace kelda {
namespace {

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

unsigned char RotateByte(unsigned char b, int count)
{
    const int r = count % 8; // keeps the sign of count, as the old program did
    if (r < 0) {
        const int n = -r;
        return static_cast<unsigned char>((b << n) | (b >> (8 - n)));
    }
    if (r == 0)
        return b;
    return static_cast<unsigned char>((b >> r) | (b << (8 - r)));
}

QByteArray ScramblePassword(const QByteArray& text, const QByteArray& key, bool encode)
{
    int keySum = 0;
    for (char c : key)
        keySum += static_cast<unsigned char>(c);
    const int direction = encode ? -1 : 1;
    QByteArray out = text;
    int k = 0;
    for (int j = 1; j <= text.size(); ++j) {
        const int K = key.isEmpty() ? j : static_cast<unsigned char>(key[k]);
        const int count = (j % 2 == 1) ? (K + keySum) * -direction : (K + keySum) * direction;
        out[j - 1] = static_cast<char>(RotateByte(static_cast<unsigned char>(text[j - 1]), count));
        if (!key.isEmpty() && ++k >= key.size())
            k = 0;
    }
    return out;
}

QString HashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

QString LegacyPasswordValue(const QString& password, const QByteArray& key)
{
    return QString::fromLatin1(ScramblePassword(cp949::encode(password), key, true));
}

PasswordCheck VerifyPassword(const QString& stored, const QString& typed, const QByteArray& key)
{
    if (IsPasswordHash(stored)) {
        ensureSodium();
        const QByteArray hash = stored.toLatin1();
        const QByteArray utf8 = typed.toUtf8();
        const bool ok = crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                                 static_cast<unsigned long long>(utf8.size()))
            == 0;
        return {ok, false};
    }
    // An old value: compare the scrambled bytes, exactly as the old login did.
    const bool ok = stored.toLatin1() == ScramblePassword(cp949::encode(typed), key, true)
        && stored == QString::fromLatin1(stored.toLatin1());
    return {ok, ok};
}

QByteArray PasswordKey()
{
    const IniFile ini(homeFile(QStringLiteral("Kelda.ini")));
    return cp949::encode(ini.readString(QStringLiteral("Security"), QStringLiteral("PasswordKey"),
                                        QStringLiteral("trupavek")));
}

QString InitialPassword()
{
    const IniFile ini(homeFile(QStringLiteral("Kelda.ini")));
    return ini.readString(QStringLiteral("Security"), QStringLiteral("InitialPassword"), QStringLiteral("0857"));
}

} // namespace kelda
