// Reads the input as a preferences store file. Whatever it accepts must write back to a file that
// reads to the same values, kinds and bits.
#include "Fuzz/FuzzTarget.h"
#include "Platform/Host/Device/DefaultsStore.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

using Mirel::Host::DefaultsStore;

namespace
{
// Values of different kinds are never the same, even if their contents would match, and for equal
// kinds only the member that the kind selects is compared.
bool SameValue(const DefaultsStore::Value& a, const DefaultsStore::Value& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind)
    {
        case DefaultsStore::Kind::Integer:
            return a.integer == b.integer;
        case DefaultsStore::Kind::Float:
            // Comparing bits lets a NaN match itself and tells 0.0 from -0.0; == would do the
            // opposite in both cases.
            return std::memcmp(&a.real, &b.real, sizeof(float)) == 0;
        case DefaultsStore::Kind::Text:
            return a.text == b.text;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::map<std::string, DefaultsStore::Value> values;
    if (!DefaultsStore::ParseFile(bytes, &values))
        return 0;
    const std::string written = DefaultsStore::SerializeFile(values);
    std::map<std::string, DefaultsStore::Value> again;
    // Equal sizes matter because the loop below looks up only the first map's keys, so an extra
    // key in the second would go unnoticed.
    fuzz::Require(DefaultsStore::ParseFile(written, &again) && again.size() == values.size());
    for (const auto& [key, value] : values)
    {
        const auto found = again.find(key);
        fuzz::Require(found != again.end() && SameValue(found->second, value));
    }
    // Compared with the first output, not with the input, which may spell the same values
    // differently.
    fuzz::Require(DefaultsStore::SerializeFile(again) == written);
    return 0;
}
