#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The game's gate for all touch and mouse handling, which the classic gesture kit's input source
// asks once a frame. Nothing closes it in this game. Static; main thread.
namespace ClassicGestures
{

class GameInput final : public System::Object
{
    MIREL_CLASS(GameInput, System::Object, "ClassicGestures", "GameInput")

    static bool IsInputAllowed() { return true; }
    MIREL_METHOD(IsInputAllowed)
};

} // namespace ClassicGestures
