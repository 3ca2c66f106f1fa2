#pragma once
// The customers the analysis screen hands to the message, e-mail and label screens: read once
// from the recipient list and kept here until the next list replaces it or a screen done with
// it clears it. The screens that send read them from here.
#include <QList>
#include <QString>

namespace kelda {
class SqlQuery;
}

namespace kelda::analysis {

struct Recipient {
    QString gono, gName, tel1, handPhone, email;
    QString post1, juso11, juso12, post2, juso21, juso22;
    QString ybirthday, ymarryday, dmto;
};

// Every row of an open recipient list, in its order; nothing when it is closed.
QList<Recipient> ReadRecipients(SqlQuery& list);

// The list handed on last.
const QList<Recipient>& HandedRecipients();
void HandRecipients(QList<Recipient> recipients);
void ClearHandedRecipients();

} // namespace kelda::analysis
