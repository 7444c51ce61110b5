#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Math/Vector3.h"

// Which input mode the player is in: touch, or a pointer that moved or was released, and the two
// fixed platform answers. The building editor, the frame-rate governor (through DpiInputHelper)
// and the classic gesture kit's users ask it. All static; main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class InputModeHelper : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(InputModeHelper, Tarnwell::InjectableBehaviour, "Game", "InputModeHelper")

    static constexpr int32_t kRightControlKey = 305;
    static constexpr int32_t kPointerInUseKey = 127;

    // -1 until EnsureInitialised, then 0.
    MIREL_STATIC_FIELD_F(int32_t, initState, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    // Kept by RememberPointerPosition, or (-1, -1, 0) while touches are down.
    MIREL_STATIC_FIELD_F(MirelEngine::Vector3, lastPointerPosition, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f, 0.0f};
    // UsesExternalTouchSource's answer: 0 not asked yet, 1 yes, -1 no.
    MIREL_STATIC_FIELD_F(int32_t, externalSourceState, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    static bool IsTouchPlatform() { return true; }
    static bool IsDesktopPlatform() { return false; }
    static void EnsureInitialised();
    static void RememberPointerPosition();
    // The pointer source's position minus the remembered one exceeds 0.9 on either axis; signed, so
    // moving left or down does not count.
    static bool PointerMoved();
    // False (remembering (-1, -1, 0)) while touches are down; else the pointer moved, a pointer
    // button is held, or mouse button 0 or 1 was released this frame.
    static bool HasPointerActivity();
    static bool IsRightControlHeld();
    // "delete" held, else HasPointerActivity.
    static bool IsPointerInUse();
    // Whether the classic gesture kit's singleton is its external-pointer source with that input
    // in use; found on the first call and kept for the run.
    static bool UsesExternalTouchSource();
    MIREL_METHOD(IsTouchPlatform)
    MIREL_METHOD(IsDesktopPlatform)
    MIREL_METHOD(EnsureInitialised)
    MIREL_METHOD(RememberPointerPosition)
    MIREL_METHOD(PointerMoved)
    MIREL_METHOD(HasPointerActivity)
    MIREL_METHOD(IsRightControlHeld)
    MIREL_METHOD(IsPointerInUse)
    MIREL_METHOD(UsesExternalTouchSource)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
