/*
 * Keeps one shared set of game-supplied function pointers and checks the one it needs before each
 * call, so a partly filled set works too.
 */
#include "Kits/Gestures/Toolbox/ToolboxPinch.h"

#include "Kits/Gestures/GestureRecognizer.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Kits::Gestures
{
namespace
{
ToolboxPinchHooks& Hooks()
{
    // Built on first use, so it is ready even when registration runs during static initialisation.
    static ToolboxPinchHooks hooks;
    return hooks;
}
} // namespace

void SetToolboxPinchHooks(const ToolboxPinchHooks& hooks)
{
    // Replaces the whole set; a pointer left null turns that function off.
    Hooks() = hooks;
}

float PinchDeltaOf(const Ref<ContinuousGesture>& gesture)
{
    return gesture.IsNull() || Hooks().deltaOf == nullptr ? 0.0f : Hooks().deltaOf(gesture.Get());
}

Ref<GestureRecognizer> AddPinchRecognizer(const Ref<MirelEngine::GameObject>& gameObject)
{
    return Hooks().addTo == nullptr ? Ref<GestureRecognizer>() : Ref<GestureRecognizer>(Hooks().addTo(gameObject.Get()));
}

bool IsPinchRecognizer(const Ref<GestureRecognizer>& recognizer)
{
    return !recognizer.IsNull() && Hooks().isPinch != nullptr && Hooks().isPinch(recognizer.Get());
}

} // namespace Kits::Gestures
