#pragma once
// The desktop's recycle bin, for files the program replaces without asking (an older backup
// archive of the same name).
#include <QString>

namespace kelda {

// When the file exists, moves it to the trash without asking; where the platform has no trash
// (or the move fails, or the file did not land in a trash folder) the file is removed. True when
// the file is gone from its place.
bool RecycleFile(const QString& path);

} // namespace kelda
