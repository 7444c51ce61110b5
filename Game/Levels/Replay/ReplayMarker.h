#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// Marks an object of the replay screens for the scenes that look for it; no members.
namespace Game
{

class ReplayMarker final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ReplayMarker, MirelEngine::MonoBehaviour, "Game", "ReplayMarker")
};

} // namespace Game
