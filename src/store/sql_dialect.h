#pragma once
// The PostgreSQL rewriter: the program writes one SQL, as SQLite takes it, and this turns it
// into the server's.
#include "store/connection.h"

#include <QString>

namespace kelda::store {

// The statement as the connection's engine runs it. The program writes SQL that SQLite takes
// (names in any case, quoted or not, LIKE matching without regard to case); on PostgreSQL
// table and field names of the schema are quoted in their schema spelling, a bare alias after
// AS keeps its case, LIKE becomes ILIKE and IFNULL COALESCE. Text in quotes and parameters
// are left as they are.
QString dialect(const QSqlDatabase& db, const QString& sql);
QString dialect(Engine engine, const QString& sql);

} // namespace kelda::store
