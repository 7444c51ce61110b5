#include "Platform/Host/Device/InternetReachability.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace Mirel::Host
{

bool IsReachableInterface(unsigned int flags)
{
    return (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0 && (flags & IFF_LOOPBACK) == 0;
}

int32_t GetInternetReachability()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return kNotReachable;
    int32_t result = kNotReachable;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        if (IsReachableInterface(entry->ifa_flags))
        {
            result = kReachableViaLocalAreaNetwork;
            break;
        }
    }
    freeifaddrs(interfaces);
    return result;
}

} // namespace Mirel::Host
