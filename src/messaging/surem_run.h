#pragma once
// One request of the Surem bulk screen: the built messages sent on one connection after another.
// A fault of one recipient lets the user go on over a fresh connection or break off; any other
// fault breaks off. The screen answers the questions and shows the progress through the hooks.
#include "messaging/surem.h"
#include "messaging/surem_messages.h"

#include <QList>
#include <QString>

#include <functional>

namespace kelda::messaging {

struct SuremRequest {
    SuremSender sender;
    QString sendDate; // "yyyymmdd"
    QString sendTime; // "hhmm00"
    QList<SuremOutgoing> records;
};

struct SuremHooks {
    // A recipient was refused: the text asks whether to go on; true goes on.
    std::function<bool(const QString& text)> askContinue;
    // A failure to show; caption empty for the program's own.
    std::function<void(const QString& caption, const QString& text)> showError;
    // A record was done: its index in the request and whether the service took it.
    std::function<void(int record, bool accepted)> recordDone;
    // After each accepted message: the count sent so far and the progress position.
    std::function<void(int sent, int progress)> progress;
    // Asked after every message (the screen lets its events run here); true breaks off.
    std::function<bool()> stopRequested;
};

enum class SuremRunEnd {
    Completed,     // every record tried
    BrokenOff,     // by the user, or by a fault that is not the recipient's
    Failed,        // the first connect failed: nothing sent
    ConnectionLost // a reconnect failed: the request ended at once
};

struct SuremRunResult {
    SuremRunEnd end = SuremRunEnd::Failed;
    int balance = 0; // returned by the last call of SMSSend
    bool anySent = false;
};

// Recipient faults (the number is wrong or repeated) that let the run go on.
bool IsSuremRecipientFault(int code);

SuremRunResult RunSuremRequest(SuremLibrary& library, const SuremRequest& request, const SuremHooks& hooks);

} // namespace kelda::messaging
