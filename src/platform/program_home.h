#pragma once
// The program home: where "Kelda.ini", "SaleInfo.ini", pic/, logo.bmp, the service libraries,
// Backup/ and the default data directory live. KELDA_HOME names it; otherwise the program's
// folder when it can be written and is not the system's folder of installed programs;
// otherwise the user's data folder ("Kelda" in it), the same for the program and its tools.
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

// What the choice of the program home looks at, gathered so that the rule can be checked
// without changing the process's environment.
struct HomeCandidates {
    QString environment;     // KELDA_HOME, empty when unset
    QString programDir;      // the folder of the running executable
    bool programDirWritable = false;
    QString installedBinDir; // where a package installs the program (/usr/bin); empty if none
    QString userData;        // the user's data folder for the program
    QString earlierHome;     // where `make run` kept a home before there was a package (~/Kelda)
};
// The rule above. A home made earlier by `make run` is used while the user's data folder holds
// no "Kelda.ini" of its own, so that data kept there is found after installing the package.
QString chooseProgramHome(const HomeCandidates& c);

} // namespace kelda
