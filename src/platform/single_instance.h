#pragma once
// One running program per user: a lock file in the user's runtime folder. A lock left behind
// by a crashed run is taken over, since its process no longer exists.
#include <QLockFile>
#include <QString>

#include <memory>

namespace kelda {

class SingleInstance {
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    // True when this process now holds the lock; false when another live process does.
    bool acquire();
    // Gives up the lock this process holds, if any: done just before the program starts its
    // own successor (after an update), which would otherwise find the lock taken and end.
    static void releaseHeld();
    QString lockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace kelda
