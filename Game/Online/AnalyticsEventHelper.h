#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// The analytics back end's adapter component. Once it listens, it passes the engine's log messages
// on to analytics while its switch is on, which it is from the start. Main thread.
namespace Game
{

class AnalyticsEventHelper : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AnalyticsEventHelper, MirelEngine::MonoBehaviour, "Game", "AnalyticsEventHelper")
    AnalyticsEventHelper()
        : forwardLogMessages(true)
    {
    }

    MIREL_FIELD(bool, forwardLogMessages) = false;
};

} // namespace Game
