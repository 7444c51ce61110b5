#pragma once

#include "ScriptAPI/Core/Component.h"

// The plain script component under the generic input-state providers: it lets a scene or a query
// name every provider by one non-generic type. No state or behaviour of its own. Main thread only.
namespace Tarnwell
{

class InputStateProviderBase : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(InputStateProviderBase, MirelEngine::MonoBehaviour, "Tarnwell", "InputStateProviderBase")
};

} // namespace Tarnwell
