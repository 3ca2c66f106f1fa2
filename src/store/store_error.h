#pragma once
// The one error type of the store layer and of the checks on what enters it.
#include <QString>

#include <stdexcept>

namespace kelda {

// An error of the store or of a check on what enters it; what() is the text the user sees.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message, const QString& code = {})
        : std::runtime_error(message.toStdString()), message_(message), code_(code)
    {
    }
    const QString& message() const { return message_; }
    // The engine's own error code (PostgreSQL: the SQLSTATE), empty when there is none.
    const QString& code() const { return code_; }
    // A conflict with another counter's transaction that running the operation again may pass:
    // a serialization failure or a deadlock on the server.
    bool isConflict() const { return code_ == QLatin1String("40001") || code_ == QLatin1String("40P01"); }

private:
    QString message_;
    QString code_;
};

} // namespace kelda
