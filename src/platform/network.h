#pragma once
// Whether the machine is on a network, for the update check at start. The host name is
// resolved, which can take long: call it off the interface thread.
#include <QStringList>

namespace kelda {

// True when the machine has an address other than the loopback address.
bool HasNetworkAddress();
// The decision on an address list, apart so that it can be checked: the last address of the
// resolved host name, which must exist and differ from "127.0.0.1".
bool HasNetworkAddress(const QStringList& resolvedAddresses);

} // namespace kelda
