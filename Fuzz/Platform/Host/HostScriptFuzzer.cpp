// The headless player's input script comes from outside: any bytes either parse into events in
// tick order within the limits, or are refused with a reason.
#include "Fuzz/FuzzTarget.h"
#include "Platform/Host/HostScript.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mirel::Host::HostScript script;
    std::string error;
    const bool ok = Mirel::Host::ParseHostScript(reinterpret_cast<const char*>(data), size, script, error);
    fuzz::Require(ok == error.empty());
    fuzz::Require(ok || script.events.empty());
    uint64_t tick = 0;
    for (const Mirel::Host::ScriptEvent& e : script.events)
    {
        fuzz::Require(e.tick >= tick && e.tick <= Mirel::Host::kMaxScriptTick && e.finger >= 0 &&
                      e.finger <= Mirel::Host::kMaxScriptFinger);
        tick = e.tick;
    }
    fuzz::Require(script.events.size() <= Mirel::Host::kMaxScriptEvents);
    return 0;
}
