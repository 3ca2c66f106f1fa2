#pragma once
// The program home: where "Kelda.ini", "SaleInfo.ini", pic/, logo.bmp, the service libraries,
// Backup/ and the default data directory live. KELDA_HOME names it; otherwise the program's
// folder when it can be written, otherwise the user's application data folder.
#include <QString>

namespace kelda {

QString programHome();
// A file or folder inside the program home.
QString homeFile(const QString& relative);
// The file name of a service library kept in the program home, with this platform's suffix:
// "base.dll", "base.dylib" or "base.so".
QString libraryFileName(const QString& base);

// Copies the program file into "backup/" of the directory before an upgrade replaces it.
bool SaveProgramCopy(const QString& directory, const QString& fileName);

} // namespace kelda
