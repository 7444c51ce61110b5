#include "Game/Levels/Replay/SceneReloadKey.h"

#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Scene/SceneManager.h"

namespace Game
{
using Mirel::ScriptRuntime::Ref;
namespace SM = MirelEngine::SceneManagement;

void SceneReloadKey::Update()
{
    if (!MirelEngine::Input::GetKeyDown(Ref<System::String>(System::String::New(kKeyName))))
        return;
    SM::SceneManager::SceneManagerLoadSceneAsyncByName(SM::SceneManager::GetActiveScene().SceneGetName());
}

} // namespace Game
