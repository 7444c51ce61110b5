#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// Input answers about the device under the names the frame-rate governor calls: whether anything
// other than a touch works it, and whether the gesture kit runs its external input. Both forward to
// InputModeHelper, which holds the one rule of each. All static; main thread only.
namespace Game
{

class DpiInputHelper final : public System::Object
{
    MIREL_CLASS(DpiInputHelper, System::Object, "Game", "DpiInputHelper")

    // InputModeHelper::IsPointerInUse.
    static bool HasNonTouchActivity();
    // InputModeHelper::UsesExternalTouchSource: the classic gesture kit's singleton is its
    // external-pointer source with that input in use; found on the first call and kept.
    static bool IsGestureKitInputMode();
    MIREL_METHOD(HasNonTouchActivity)
    MIREL_METHOD(IsGestureKitInputMode)
};

} // namespace Game
