#include "Game/UI/Text/TimeFormatter.h"

#include "Platform/ScriptRuntime/System/ManagedDateTime.h"

namespace Game
{

Ref<System::String> TimeFormatter::Format(int64_t ticks)
{
    return System::DateTime(ticks, System::DateTimeKind::Utc).ToLocalTime().ToString();
}

} // namespace Game
