#pragma once

#include "ScriptAPI/Core/Component.h"

// Two classes without behaviour. SceneAnchor is a component without fields or operations that a
// scene puts on an object only to mark it (an empty object that groups others, say); nothing in
// the code creates it or derives from it. EmptyRecord is a plain class with nothing in it, created
// by nothing in the code. Main thread only.
namespace Game
{

class SceneAnchor final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SceneAnchor, MirelEngine::MonoBehaviour, "Game", "SceneAnchor")
    SceneAnchor() : MirelEngine::MonoBehaviour() {}
};

class EmptyRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EmptyRecord, System::Object, "Game", "EmptyRecord")
    EmptyRecord() = default;
};

} // namespace Game
