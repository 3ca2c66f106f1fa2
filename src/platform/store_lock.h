#pragma once
// The lock of one data directory: every running program holds it shared for its whole run, and a
// tool that replaces the store (a restore, an import) holds it alone. So a tool is refused only
// by a program working on the same data, whichever user or program home started it, and a
// program does not start on data a tool is replacing. The lock file lies in the data directory
// itself; backups leave it out and restores never put it back. The system drops the lock of a
// process that ends, however it ends.
#include <QString>

namespace kelda {

class StoreLock {
public:
    enum class Mode { Shared, Exclusive };

    explicit StoreLock(const QString& dataDir);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // True when this process now holds the lock in that mode; false at once when another
    // process holds it in a way that excludes it (or the file cannot be made).
    bool tryLock(Mode mode);
    void unlock();

    // The lock file's name in the data directory.
    static QString fileName();

private:
    QString path_;
    qintptr handle_ = -1;
};

} // namespace kelda
