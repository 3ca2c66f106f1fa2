#include "platform/single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace kelda {
namespace {
SingleInstance* held = nullptr;
}

SingleInstance::SingleInstance(const QString& name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    path_ = QDir(dir).filePath(name + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance()
{
    if (held == this)
        held = nullptr;
}

bool SingleInstance::acquire()
{
    lock_ = std::make_unique<QLockFile>(path_);
    lock_->setStaleLockTime(0); // only a dead owner makes the lock stale, never its age
    if (!lock_->tryLock(0))
        return false;
    held = this;
    return true;
}

void SingleInstance::releaseHeld()
{
    if (!held)
        return;
    held->lock_->unlock();
    held = nullptr;
}

} // namespace kelda
