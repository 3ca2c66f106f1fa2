#pragma once
// Staff passwords. New and changed passwords are kept as salted Argon2id hashes; a value kept
// by the old scrambler still verifies with the installation's key and is replaced by a hash at
// its first successful login.
#include <QByteArray>
#include <QString>

namespace kelda {

// The old reversible scrambler, byte by byte: encode rotates odd positions right and even
// positions left by (key byte + key sum) mod 8; decode undoes it. Length never changes.
QByteArray ScramblePassword(const QByteArray& text, const QByteArray& key, bool encode);
// Rotates the eight bits of b: right for a positive count, left for a negative one, by the
// count's remainder of 8.
unsigned char RotateByte(unsigned char b, int count);

// A new stored value for a password: "$argon2id$..." (it tells itself from an old value).
QString HashPassword(const QString& password);
bool IsPasswordHash(const QString& stored);

// An old scrambled value as the store keeps it: the scrambled CP949 bytes one character per
// byte.
QString LegacyPasswordValue(const QString& password, const QByteArray& key);

struct PasswordCheck {
    bool ok = false;
    bool needsUpgrade = false; // an old scrambled value that should become a hash now
};
PasswordCheck VerifyPassword(const QString& stored, const QString& typed, const QByteArray& key);

// Installation settings in "Kelda.ini" [Security], with the defaults of the old program.
QByteArray PasswordKey();
QString InitialPassword();

} // namespace kelda
