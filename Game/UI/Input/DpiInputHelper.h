#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// Input answers about the device: the screen's physical size from its pixels and dots per inch
// (one inch is 2.54 cm), whether it counts as large, and, under the names the frame-rate governor
// calls, whether anything other than a touch works it and whether the gesture kit runs its external
// input (both forward to InputModeHelper, which holds the one rule of each). All static; main
// thread only.
namespace Game
{

class DpiInputHelper final : public System::Object
{
    MIREL_CLASS(DpiInputHelper, System::Object, "Game", "DpiInputHelper")

    static constexpr float kCentimetresPerInch = 2.54f;
    // A screen whose diagonal passes this many centimetres is large.
    static constexpr float kLargeScreenDiagonal = 14.0f;
    static constexpr const char* kNoDpiForWidth = "The screen reports no dpi: its width in centimetres is unknown.";
    static constexpr const char* kNoDpiForHeight = "The screen reports no dpi: its height in centimetres is unknown.";

    // Whether the engine reports a dpi other than 0.
    static bool HasDpi();
    // Pixels / dpi * 2.54. A dpi of 0 raises InvalidOperationException, so callers test HasDpi
    // first.
    static float ScreenWidthInCentimetres();
    static float ScreenHeightInCentimetres();
    // False without a dpi (never raises); else whether the diagonal in centimetres passes 14.
    static bool IsLargeScreen();
    // InputModeHelper::IsPointerInUse.
    static bool HasNonTouchActivity();
    // InputModeHelper::UsesExternalTouchSource: the classic gesture kit's singleton is its
    // external-pointer source with that input in use; found on the first call and kept.
    static bool IsGestureKitInputMode();
    MIREL_METHOD(HasDpi)
    MIREL_METHOD(ScreenWidthInCentimetres)
    MIREL_METHOD(ScreenHeightInCentimetres)
    MIREL_METHOD(IsLargeScreen)
    MIREL_METHOD(HasNonTouchActivity)
    MIREL_METHOD(IsGestureKitInputMode)
};

} // namespace Game
