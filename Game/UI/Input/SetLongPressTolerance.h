#pragma once

#include "ScriptAPI/Core/Component.h"

// Gives the long-press recognizer on its object the build input's move tolerance in pixels and
// its long-press duration, once on start, from the first build input settings of the loaded
// scenes. Without either it fails with NullReferenceException. Main thread only.
namespace Game
{

class SetLongPressTolerance : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SetLongPressTolerance, MirelEngine::MonoBehaviour, "Game", "SetLongPressTolerance")

    void Start();
    MIREL_METHOD(Start)
};

} // namespace Game
