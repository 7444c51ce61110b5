#include "Game/Levels/Flow/TutorialFlow.h"

#include "ScriptAPI/Core/Debug.h"

namespace Game
{

void TutorialFlow::FireEvent(Ref<System::String> name)
{
    if (logEvents)
        MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(name.Get()));
    for (int32_t i = 0; !expectedEvents.IsNull() && i < expectedEvents->Count(); ++i)
        if (System::String::Equals((*expectedEvents)[i], name))
        {
            expectedEvents->RemoveAt(i);
            return;
        }
}

} // namespace Game
