#pragma once

#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Component.h"

// The start scene's background set-up: a routine the game's start-up runs and waits for before the
// menu. What stands here so far is the routine itself; the camera rectangle and the background
// material it sets come with the presentation's cameras. Main thread.
namespace Game::Presentation
{
using Mirel::ScriptRuntime::Ref;

class BackgroundSetup : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(BackgroundSetup, MirelEngine::MonoBehaviour, "Game.Presentation", "BackgroundSetup")

    // A new routine; it ends at its first step.
    Ref<System::Collections::IEnumerator> Run();
    MIREL_METHOD(Run)
};

} // namespace Game::Presentation
