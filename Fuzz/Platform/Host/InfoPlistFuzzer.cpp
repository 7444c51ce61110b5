// The information property list is read from the bundle at start: any bytes either become a list
// of the accepted kinds within the limits, or are refused whole with a reason.
#include "Fuzz/FuzzTarget.h"
#include "Platform/Host/Device/InfoPlist.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mirel::Host::InfoPlist plist;
    std::string error;
    const bool ok = Mirel::Host::ParseInfoPlist(reinterpret_cast<const char*>(data), size, plist, error);
    fuzz::Require(ok || (!error.empty() && plist.values.empty()));
    fuzz::Require(plist.values.size() <= Mirel::Host::kMaxInfoPlistEntries);
    for (const auto& [key, value] : plist.values)
    {
        fuzz::Require(value.text.size() <= Mirel::Host::kMaxInfoPlistTextBytes);
        fuzz::Require(value.list.size() <= Mirel::Host::kMaxInfoPlistEntries);
        if (value.kind == Mirel::Host::InfoValue::Text)
            fuzz::Require(plist.GetText(key.c_str()) != nullptr);
    }
    return 0;
}
