#pragma once
// Which kind of file system holds a folder. SQLite's locks do not hold on network file
// systems and its WAL journal needs shared memory on one machine, so the file store refuses a
// data directory there.
#include <QString>

namespace kelda {

// The name of a network file system by the f_type that statfs gives on Linux ("NFS", "CIFS",
// "SMB2", ...), or an empty text for a local one.
QString networkFileSystemName(qint64 statfsType);
// The same by the type name the system lists for a mount ("nfs4", "cifs", "smb3", ...).
QString networkFileSystemNameOf(const QString& typeName);
// The network file system holding an existing path, or an empty text when it is local or
// cannot be told.
QString networkFileSystemOf(const QString& path);

} // namespace kelda
