#pragma once
// One running program per user. On Windows a named mutex in the session's namespace (no
// "Global\" prefix, so each logged-on user has their own); elsewhere a lock file in the
// user's runtime folder. Either goes with the process that holds it: a crashed run leaves
// nothing that keeps the next one from starting.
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

private:
    void release();

    QString path_;
    std::unique_ptr<QLockFile> lock_;
    void* mutex_ = nullptr; // Windows: the mutex's handle while held
};

} // namespace kelda
