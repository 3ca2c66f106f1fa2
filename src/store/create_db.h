#pragma once
// Finding the data directory through the alias "Kelda" and making what is missing in it.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <utility>

namespace kelda {

// A start-up failure that ends the program; what the user is told is message().
class StartupError : public std::runtime_error {
public:
    explicit StartupError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The data directory of the run, without a trailing separator; set when the data module opens.
extern QString DataDir;

// The alias lives in "Kelda.ini" in the program home, section [Alias]: the key is the alias
// name and the value its data directory, so a user can move the data by editing that line.
// Adds the alias with the default directory (program home + "Data", created one level deep)
// unless one of the same name, in any case and with blanks around it, exists. Throws on failure.
void EnsureAlias(const QString& aliasName);
// The directory of an alias, or the program home + "Data" when it cannot be read.
QString AliasDataPath(const QString& aliasName);

// Sets up the data directory and its store: alias, directory, every missing table with its
// indexes (and the default settings row for a new "Setup.DB"), every missing index of an
// existing table, and the upgrade of a store of an older version. Rows and fields that exist
// stay. Throws StartupError with the message to show.
void CreateDB();
// Creates what is missing in an open database (the part of CreateDB after the directory) and
// upgrades a store whose recorded version is older than the program's (fields widened and
// added, the initials of names computed), then records the version. A store of this version
// is only looked at in the catalog: no table is read.
void CreateMissingTables(const QSqlDatabase& db);

// The message that refuses the SQLite file store on a data directory of a network file system
// (fileSystem: "NFS", "CIFS", ...).
QString NetworkShareRefusal(const QString& dataPath, const QString& fileSystem);
// The fields of the settings row a new "Setup.DB" starts with, and the settings dialog puts
// into a table that lost its row: field name and value, the row key apart.
QList<std::pair<QString, QVariant>> DefaultSetupValues();

// Records the program version under [VerInfo] Ver in "Kelda.ini".
void WriteVersionInfo();

} // namespace kelda
