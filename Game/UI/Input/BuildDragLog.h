#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// A debug aid of a test level: it takes the build drag's engine message from the recognizer beside
// it and logs one line "BuildDragLog: frame <frame> state <state> move <dx> <dy>" per event, so that
// a player run's log shows when the drag reported and what movement. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BuildDragLog : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(BuildDragLog, MirelEngine::MonoBehaviour, "Game", "BuildDragLog")

    static constexpr const char* kLinePrefix = "BuildDragLog: ";

    // The build drag's message; anything but a build drag gesture is ignored.
    void OnBuildDrag(Ref<System::Object> gesture);
    MIREL_METHOD(OnBuildDrag)
};

} // namespace Game
