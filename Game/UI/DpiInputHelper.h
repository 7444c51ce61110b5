#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Math/Vector2.h"

// Input answers about the device: whether anything other than a touch works it, and whether the
// gesture kit runs its alternative input. All static; main thread only.
namespace Game
{

class DpiInputHelper final : public System::Object
{
    MIREL_CLASS(DpiInputHelper, System::Object, "Game", "DpiInputHelper")

    // The delete key held; or, with no touch, the pointer more than 0.9 pixels away on either axis
    // from where it was at the last call with touches, or mouse button 0 or 1 released this frame.
    // With touches the pointer position is kept and the answer is false.
    static bool HasNonTouchActivity();
    // Whether the gesture kit's running instance is its alternative-input variant with that input
    // switched on; found on the first call and kept. No gesture kit runs here, so it is false.
    static bool IsGestureKitInputMode();
    MIREL_METHOD(HasNonTouchActivity)
    MIREL_METHOD(IsGestureKitInputMode)

    static inline MirelEngine::Vector2 lastPointer{0.0f, 0.0f};
    static inline int32_t gestureKitInputMode = -1;
};

} // namespace Game
