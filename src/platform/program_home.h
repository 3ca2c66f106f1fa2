#pragma once
// The program home: where "Kelda.ini", "SaleInfo.ini", pic/, logo.bmp, the service libraries,
// Backup/ and the default data directory live. KELDA_HOME names it; otherwise the program's
// folder when it can be written, otherwise the user's application data folder.
#include <QString>

namespace kelda {

QString programHome();
// A file or folder inside the program home.
QString homeFile(const QString& relative);

// Copies the program file into "backup/" of the directory before an upgrade replaces it.
bool SaveProgramCopy(const QString& directory, const QString& fileName);

} // namespace kelda
