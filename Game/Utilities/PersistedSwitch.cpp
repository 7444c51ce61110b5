/*
 * Loads an on/off value from the player preferences on waking and passes each real change on to
 * storage, the log and the subscribers, in that order.
 */
#include "Game/Utilities/PersistedSwitch.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

#include <string>

namespace Game
{
namespace ME = MirelEngine;

void PersistedSwitch::Awake()
{
    InjectableBehaviour::Awake();
    // A preference not yet written reads as 0, so off. Loading raises no Changed.
    if (!System::String::IsNullOrEmpty(Key))
        value = ME::PlayerPrefs::GetInt(Key, 0) != 0;
}

void PersistedSwitch::Set(bool on)
{
    if (on == value)
        return;
    // Assigned before Changed is raised, so a handler that calls get_Value sees the new state.
    value = on;
    if (!System::String::IsNullOrEmpty(Key))
    {
        ME::PlayerPrefs::SetInt(Key, on ? 1 : 0);
        ME::PlayerPrefs::Save();
    }
    const std::string line = (Key.IsNull() ? std::string() : Key->ToUTF8()) + (on ? ": on" : ": off");
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line.c_str(), line.size())));
    Changed.Raise(on);
}

} // namespace Game
