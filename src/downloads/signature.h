#pragma once
// The maker's signature on a downloaded program: an Ed25519 signature of the whole file in a
// file beside it on the server (the file's name and ".sig"), checked with libsodium against the
// public key of the installation settings. A program that fails is never saved or run.
#include <QByteArray>
#include <QString>

namespace kelda::downloads {

// A key or signature as the server and the settings write it: raw bytes of the right length,
// hex digits or base64. Empty when it cannot be read as `size` bytes.
QByteArray DecodeKeyMaterial(const QByteArray& text, int size);

// Empty when the file's signature checks out with the key; otherwise why not, in Korean.
QString VerifyFileSignature(const QString& file, const QByteArray& signature, const QByteArray& publicKey);

} // namespace kelda::downloads
