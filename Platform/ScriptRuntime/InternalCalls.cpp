#include "Platform/ScriptRuntime/InternalCalls.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace Mirel::ScriptRuntime
{

namespace
{
struct InternalCallEntry
{
    const void* function;
    InternalCallTag tag;
};

// Filled before the runtime starts and never shrunk; call sites keep what they resolved.
struct InternalCallTable
{
    std::mutex mutex;
    std::map<std::string, InternalCallEntry, std::less<>> entries;
};

InternalCallTable& GetTable()
{
    static InternalCallTable s_Table;
    return s_Table;
}
} // namespace

void RuntimeApiAddInternalCall(const char* name, const void* function, InternalCallTag tag)
{
    InternalCallTable& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.entries.insert_or_assign(std::string(name), InternalCallEntry{function, tag});
}

const void* RuntimeApiResolveInternalCall(const char* signature, InternalCallTag tag)
{
    if (signature == nullptr)
        return nullptr;
    InternalCallTable& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    const std::string_view full(signature);
    auto it = table.entries.find(full);
    if (it != table.entries.end())
        return it->second.tag == tag ? it->second.function : nullptr;
    const size_t parenthesis = full.find('(');
    if (parenthesis == std::string_view::npos)
        return nullptr;
    it = table.entries.find(full.substr(0, parenthesis));
    if (it == table.entries.end() || it->second.tag != tag)
        return nullptr;
    return it->second.function;
}

} // namespace Mirel::ScriptRuntime
