#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// A development aid: pressing the reload key loads the scene that is active at that moment again,
// by its name, asynchronously and in place of the loaded scenes. Holding the key reloads once. A
// scene the build does not have is the scene manager's to report. Main thread.
namespace Game
{

class SceneReloadKey final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SceneReloadKey, MirelEngine::MonoBehaviour, "Game", "SceneReloadKey")

    // The input's name of the key (F5).
    static constexpr const char* kKeyName = "f5";

    void Start() {}
    void Update();
};

} // namespace Game
