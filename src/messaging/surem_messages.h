#pragma once
// The Surem bulk screen's recipients and the messages built from its one text: each checked
// customer gets the text with "{{성명}}", "{{생일}}" and "{{기념}}" filled in, one message a number.
#include "analysis/recipients.h"

#include <QList>
#include <QString>

namespace kelda::messaging {

// Longest message the service takes, in CP949 bytes.
constexpr int kSuremMessageBytes = 80;

// A row of the recipient grid.
struct SuremRow {
    int num = 0; // running number, from 1
    bool checked = true;
    QString name;
    QString phone1, phone2, phone3;
    QString birthday, anniversary; // "mm월dd일" or empty
    QString result;                // "준비", "성공", "실패"
};

// The handed customers whose mobile number splits, in their order, numbered from 1 and checked:
// the name trimmed ("고객" when empty), birthday and anniversary as "mm월dd일" when they are dates.
QList<SuremRow> SuremRowsFromRecipients(const QList<analysis::Recipient>& recipients);

// "mm월dd일" of a date text, empty when it is no date.
QString SuremDayText(const QString& date);

// One message to go out.
struct SuremOutgoing {
    int num = 0; // the grid row it came from (index into the rows)
    QString custName;
    QString hp1, hp2, hp3;
    QString message;
    QString phone; // the three parts joined
};

struct SuremBuild {
    QList<SuremOutgoing> records;
    // Why nothing may be sent; empty when the records can go.
    QString refusal;
};

// The messages for the checked rows in grid order, one per distinct number (the first row with
// a number wins). A message longer than 80 bytes or holding a character CP949 cannot carry
// refuses the whole request.
SuremBuild BuildSuremMessages(const QString& message, const QList<SuremRow>& rows);

// True when every character of the text has a CP949 form.
bool FitsCp949(const QString& text);

} // namespace kelda::messaging
