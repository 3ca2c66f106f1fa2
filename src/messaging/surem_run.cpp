/*
 * Sends the records of one request in order over a connection, reporting through optional hooks.
 * Each send has one of three outcomes: accepted, a fault of that recipient, after which the user
 * may go on over a new connection, or any other failure, which stops the run. Connect and close
 * report success as 0, while send is judged by SuremAccepted, so the codes must not be tested
 * alike.
 */
#include "messaging/surem_run.h"

#include <QThread>

namespace kelda::messaging {

// Meant for codes from send, where 0 is a refused recipient and not a success.
bool IsSuremRecipientFault(int code)
{
    return code == 0 || code == 11 || code == 78 || code == 80;
}

SuremRunResult RunSuremRequest(SuremLibrary& library, const SuremRequest& request, const SuremHooks& hooks)
{
    SuremRunResult result;
    const auto showError = [&](const QString& caption, const QString& text) {
        if (hooks.showError) hooks.showError(caption, text);
    };
    int handle = 0;
    int code = library.connect(&handle);
    if (code != 0) {
        showError({}, SuremErrorText(code));
        result.end = SuremRunEnd::Failed;
        return result;
    }
    const int total = int(request.records.size());
    // The first connection is announced with the whole request, and both running numbers start at
    // 1.
    SuremCounters counters{total, 1, 1};
    int sentBefore = 0;
    bool brokenOff = false;
    for (int i = 0; i < total; ++i) {
        const SuremOutgoing& record = request.records[i];
        const SuremRecipient recipient{record.custName, record.hp1, record.hp2, record.hp3};
        int balance = 0;
        code = library.send(handle, counters, request.sender, recipient, record.message, request.sendDate,
                            request.sendTime, &balance);
        result.balance = balance;
        if (SuremAccepted(code)) {
            result.anySent = true;
            if (hooks.recordDone) hooks.recordDone(i, true);
            if (hooks.progress) hooks.progress(sentBefore + counters.numberInConnection, counters.numberInRequest);
            ++counters.numberInConnection;
            ++counters.numberInRequest;
        } else if (IsSuremRecipientFault(code)) {
            if (hooks.recordDone) hooks.recordDone(i, false);
            // Without an askContinue hook the answer is no, and the run breaks off.
            const bool goOn = hooks.askContinue &&
                              hooks.askContinue(SuremErrorText(code) + QStringLiteral("\r\r계속 진행 할까요?"));
            if (!goOn) {
                brokenOff = true;
                break;
            }
            code = library.close(handle);
            if (code == 0) {
                QThread::msleep(100);
                code = library.connect(&handle);
            }
            // Covers a failed close as well as a failed reconnect. Returns at once, skipping the
            // final close, because no open connection is left to rely on.
            if (code != 0) {
                showError({}, SuremErrorText(code));
                result.end = SuremRunEnd::ConnectionLost;
                return result;
            }
            // With 5 records and a fault on the third, numberInRequest is 3: the new connection is
            // announced with 5 - 3 = 2 messages, sentBefore becomes 3, and the fourth record goes
            // out as 1 in its connection and 4 in the request.
            counters.countForConnection = total - counters.numberInRequest;
            sentBefore += counters.numberInConnection;
            counters.numberInConnection = 1;
            ++counters.numberInRequest;
        } else {
            showError(QStringLiteral("진행 중단"), SuremErrorText(code));
            if (hooks.recordDone) hooks.recordDone(i, false);
            brokenOff = true;
            break;
        }
        // Looked at only between records, so a send is never interrupted. A stop after the last
        // record is ignored, as nothing is left to break off.
        if (hooks.stopRequested && hooks.stopRequested() && i + 1 < total) {
            brokenOff = true;
            break;
        }
    }
    // Reached after a break-off too, so the connection is closed in both cases. A failed close is
    // shown but does not change how the run ended.
    code = library.close(handle);
    if (code != 0) showError({}, SuremErrorText(code));
    result.end = brokenOff ? SuremRunEnd::BrokenOff : SuremRunEnd::Completed;
    return result;
}

} // namespace kelda::messaging
