#include "platform/network.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QStringList>

namespace kelda {

bool HasNetworkAddress(const QStringList& resolvedAddresses)
{
    return !resolvedAddresses.isEmpty() && !resolvedAddresses.last().isEmpty()
        && resolvedAddresses.last() != QLatin1String("127.0.0.1");
}

bool HasNetworkAddress()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    if (info.error() != QHostInfo::NoError)
        return false;
    QStringList addresses;
    for (const QHostAddress& a : info.addresses())
        addresses.append(a.toString());
    return HasNetworkAddress(addresses);
}

} // namespace kelda
