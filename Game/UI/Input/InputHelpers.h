#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// Answers about the input device that the building input reads: whether the player works the
// game with a mouse rather than a touch, and how wide the screen is. All static; main thread only.
namespace Game
{

class InputHelpers final : public System::Object
{
    MIREL_CLASS(InputHelpers, System::Object, "Game", "InputHelpers")

    // The key that stands for mouse input whenever it is held.
    static constexpr int32_t kMouseInputKey = 127;

    // The mouse-input key held; or, while touches are down, all of them of the mouse type (the
    // desktop player's mouse); or, while none is, mouse button 0 or 1 released this frame. This
    // build is a touch build: the mouse's movement and held buttons do not count.
    static bool IsMouseInput();
    // Every build of the game is a touch build.
    static bool IsTouchInput() { return true; }
    // DpiInputHelper::ScreenWidthInCentimetres, which holds the one conversion and its message: a
    // dpi of 0 raises InvalidOperationException, so callers test the dpi first.
    static float ScreenWidthInCentimetres();
    MIREL_METHOD(IsMouseInput)
    MIREL_METHOD(IsTouchInput)
    MIREL_METHOD(ScreenWidthInCentimetres)
};

} // namespace Game
