#pragma once

#include <cstdint>

// Whether the device can reach a network, as the script API reports it: 0 not reachable, 1
// through the carrier's data network, 2 through a local network. Read from the system on every
// call, so a cable pulled between two calls shows at once. Any thread.
namespace Mirel::Host
{
enum InternetReachability : int32_t
{
    kNotReachable = 0,
    kReachableViaCarrierDataNetwork = 1,
    kReachableViaLocalAreaNetwork = 2,
};

// 2 when some interface is up, running and not the loopback; 0 otherwise (also when the system
// cannot list its interfaces). This host has no carrier network, so 1 never occurs.
int32_t GetInternetReachability();

// The rule over one interface's flags (the system's IFF_ bits), shared with the tests.
bool IsReachableInterface(unsigned int flags);
} // namespace Mirel::Host
