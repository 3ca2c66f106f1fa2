/*
 * Swaps KELDA_HOME for the temporary folder's path and later restores it, unsetting it if it was
 * empty.
 */
#include "temp_home.h"

namespace kelda::test {

TempHome::TempHome() : previous_(qgetenv("KELDA_HOME"))
{
    qputenv("KELDA_HOME", dir_.path().toLocal8Bit());
}

TempHome::~TempHome()
{
    if (previous_.isEmpty())
        qunsetenv("KELDA_HOME");
    else
        qputenv("KELDA_HOME", previous_);
}

} // namespace kelda::test
