/*
 * Finds a method by name on a behaviour's class and invokes it, keeping each search result in one
 * process-wide table. CallNamedMethod asks that table first and goes to the runtime only for a new
 * key.
 */
#include "Game/Framework/Objects/NamedMethodCalls.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstring>
#include <functional>
#include <unordered_map>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
struct LookupKey
{
    const SR::RuntimeClass* klass;
    const char* name;
    uint32_t flags;

    bool operator==(const LookupKey& other) const
    {
        // Names are compared by text, so equal constants at different addresses share one entry.
        return klass == other.klass && flags == other.flags && std::strcmp(name, other.name) == 0;
    }
};

struct LookupKeyHash
{
    size_t operator()(const LookupKey& key) const
    {
        size_t hash = std::hash<const void*>()(key.klass) ^ (size_t(key.flags) << 1);
        // Hashes the characters, not the address, to agree with operator==.
        for (const char* c = key.name; *c != '\0'; ++c)
            hash = hash * 31 + static_cast<unsigned char>(*c);
        return hash;
    }
};

// Class records live as long as the process, so what a lookup found stays valid; no managed
// object is held here.
std::unordered_map<LookupKey, const SR::MethodRecord*, LookupKeyHash>& Lookups()
{
    static std::unordered_map<LookupKey, const SR::MethodRecord*, LookupKeyHash> lookups;
    return lookups;
}
} // namespace

bool CallNamedMethod(const SR::Ref<MirelEngine::MonoBehaviour>& behaviour, const char* methodName,
                     uint32_t bindingFlags)
{
    const SR::RuntimeClass* klass = behaviour->GetRuntimeClass();
    const LookupKey key{klass, methodName, bindingFlags};
    auto& lookups = Lookups();
    auto found = lookups.find(key);
    // A failed search is stored too, as null, so a class without the method is searched once and
    // then answered from the table.
    if (found == lookups.end())
        found = lookups.emplace(key, SR::RuntimeApiClassGetMethodWithBindingFlags(klass, methodName, 0, bindingFlags))
                    .first;
    if (found->second == nullptr)
        return false;
    SR::RuntimeApiInvokeMethod(found->second, behaviour.Get(), nullptr, nullptr);
    return true;
}

} // namespace Tarnwell
