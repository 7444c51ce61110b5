#pragma once

#include "Game/Framework/Routines/OperationCombinators.h"
#include "ScriptAPI/Core/Component.h"

// The two components a side scene carries, through which the game's start-up routines show it and
// wait for it: the start-up sets opened and hands over a completion that the scene's screen
// completes when the player is done (Close); the first kind also receives the caller's argument.
// What stands here so far is that hand-over; the screens come with the menus. Main thread.
namespace Game::UI
{
using Mirel::ScriptRuntime::Ref;

// What both kinds have.
class SideSceneView : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SideSceneView, MirelEngine::MonoBehaviour, "Game.UI", "SideSceneView")

    MIREL_FIELD(bool, opened) = false;
    MIREL_FIELD_F(Ref<Tarnwell::ManualOperation>, completion, Mirel::ScriptRuntime::kFieldPrivate);

    // Completes the completion handed over, if any.
    void Close()
    {
        if (!completion.IsNull())
            completion->Complete();
    }
    MIREL_METHOD(Close)
};

// The kind that takes the caller's argument.
class SideSceneDialog final : public SideSceneView
{
    MIREL_CLASS(SideSceneDialog, SideSceneView, "Game.UI", "SideSceneDialog")

    MIREL_FIELD(Ref<System::Object>, argument);
};

// The kind without one.
class SideScenePanel final : public SideSceneView
{
    MIREL_CLASS(SideScenePanel, SideSceneView, "Game.UI", "SideScenePanel")
};

} // namespace Game::UI
