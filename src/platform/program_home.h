#pragma once
// The program home: where "Kelda.ini", "SaleInfo.ini", pic/, logo.bmp, the service libraries,
// Backup/ and the default data directory live. KELDA_HOME names it; otherwise the program's
// folder when it can be written, otherwise the user's application data folder.
#include <QString>

namespace kelda {

QString programHome();
// A file or folder inside the program home.
QString homeFile(const QString& relative);

} // namespace kelda
