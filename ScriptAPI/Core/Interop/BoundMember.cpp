#include "ScriptAPI/Core/Interop/BoundMember.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <vector>

namespace MirelEngine
{
namespace
{
// Filled while the assembly's classes register, on the main thread, before any script runs.
std::vector<BoundMemberRecord>& BoundMembers()
{
    static std::vector<BoundMemberRecord> s_Members;
    return s_Members;
}
} // namespace

std::span<const BoundMemberRecord> GetBoundMembers()
{
    return BoundMembers();
}

bool IsBoundMemberResolvable(const BoundMemberRecord& member)
{
    return Mirel::ScriptRuntime::RuntimeApiResolveInternalCall(member.signature, member.tag) != nullptr;
}

void AddBoundMember(const char* signature, Mirel::ScriptRuntime::InternalCallTag tag)
{
    BoundMembers().push_back(BoundMemberRecord{signature, tag});
}

} // namespace MirelEngine
