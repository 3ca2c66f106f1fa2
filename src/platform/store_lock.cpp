#include "platform/store_lock.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kelda {

StoreLock::StoreLock(const QString& dataDir) : path_(QDir(dataDir).filePath(fileName())) {}

StoreLock::~StoreLock() { unlock(); }

QString StoreLock::fileName() { return QStringLiteral(".kelda.lock"); }

bool StoreLock::tryLock(Mode mode)
{
    unlock();
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(path_);
    const auto name = reinterpret_cast<const wchar_t*>(native.utf16());
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) // made by another user: a lock needs no right to write
        h = CreateFileW(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED at{};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!LockFileEx(h, flags, 0, 1, 0, &at)) {
        CloseHandle(h);
        return false;
    }
    handle_ = qintptr(h);
#else
    const QByteArray name = QFile::encodeName(path_);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) // made by another user: a lock needs no right to write
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
#endif
    return true;
}

void StoreLock::unlock()
{
    if (handle_ < 0)
        return;
#ifdef Q_OS_WIN
    CloseHandle(HANDLE(handle_));
#else
    ::close(int(handle_)); // drops the lock
#endif
    handle_ = -1;
}

} // namespace kelda
