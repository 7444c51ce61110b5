/*
 * Picks the component stored at the current kind, checks that it can act as a driving input, and
 * only then changes which components are enabled.
 */
#include "Game/Vehicles/Controls/InputSettingsHolder.h"

#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game
{
namespace ME = MirelEngine;

InputSettingsHolder::InputSettingsHolder() : InjectableBehaviour()
{
    inputSources = SourceArray::New(kInputKindCount);
}

Ref<IDriveInput> InputSettingsHolder::SelectInputSource()
{
    Ref<ME::MonoBehaviour> chosen;
    Ref<IDriveInput> source;
    if (inputKind >= 0 && inputSources && inputKind < inputSources->GetLength())
    {
        chosen = (*inputSources)[inputKind];
        if (chosen)
            source = Mirel::ScriptRuntime::RefCast<IDriveInput>(chosen);
    }
    // One test covers an index out of range, an empty slot and a component of the wrong type,
    // since source stays null in each case.
    if (source.IsNull())
    {
        const std::string message = kUnknownKind + std::to_string(inputKind);
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(message.c_str())));
        return nullptr;
    }
    for (int32_t i = 0; i < inputSources->GetLength(); ++i)
    {
        Ref<ME::MonoBehaviour> other = (*inputSources)[i];
        // Comparing components rather than indices keeps the chosen one enabled even if it is
        // stored under two kinds.
        if (other)
            other->set_enabled(other == chosen);
    }
    return source;
}

} // namespace Game
