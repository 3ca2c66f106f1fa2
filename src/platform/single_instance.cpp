#include "platform/single_instance.h"

#include <QDir>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kelda {
namespace {
SingleInstance* held = nullptr;
}

SingleInstance::SingleInstance(const QString& name)
{
#ifdef Q_OS_WIN
    path_ = name; // the mutex's name
#else
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    path_ = QDir(dir).filePath(name + QStringLiteral(".lock"));
#endif
}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    if (held == this)
        held = nullptr;
#ifdef Q_OS_WIN
    if (mutex_) {
        ReleaseMutex(HANDLE(mutex_));
        CloseHandle(HANDLE(mutex_));
        mutex_ = nullptr;
    }
#endif
    if (lock_)
        lock_->unlock();
}

bool SingleInstance::acquire()
{
#ifdef Q_OS_WIN
    release();
    HANDLE h = CreateMutexW(nullptr, TRUE, reinterpret_cast<const wchar_t*>(path_.utf16()));
    if (!h)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) { // another process (or object here) has it
        CloseHandle(h);
        return false;
    }
    mutex_ = h;
#else
    lock_ = std::make_unique<QLockFile>(path_);
    lock_->setStaleLockTime(0); // only a dead owner makes the lock stale, never its age
    if (!lock_->tryLock(0))
        return false;
#endif
    held = this;
    return true;
}

void SingleInstance::releaseHeld()
{
    if (held)
        held->release();
}

} // namespace kelda
