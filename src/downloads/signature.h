#pragma once
// The maker's Ed25519 signature, checked with libsodium against the public key of the
// installation settings. The maker signs the list of its files (name, version, size and
// SHA-256 of each), so a signature speaks for one file under one name at one version.
#include <QByteArray>
#include <QString>

namespace kelda::downloads {

// A key or signature as the server and the settings write it: raw bytes of the right length,
// hex digits or base64. Empty when it cannot be read as `size` bytes.
QByteArray DecodeKeyMaterial(const QByteArray& text, int size);

// Empty when the signature of the bytes checks out with the key; otherwise why not, in Korean.
QString VerifySignature(const QByteArray& content, const QByteArray& signature, const QByteArray& publicKey);

} // namespace kelda::downloads
