#include "ScriptAPI/Scene/SceneManager.h"

#include "ScriptAPI/Math/ValueTypeSupport.h"

namespace MirelEngine::SceneManagement
{

bool Scene::SceneEqualsObject(System::Object* other) const
{
    const Scene* that = UnboxExactly<Scene>(other);
    return that != nullptr && that->m_Handle == m_Handle;
}

Scene SceneManager::GetActiveScene()
{
    Scene scene{};
    s_GetActiveScene(&scene.m_Handle);
    return scene;
}

Ref<AsyncOperation> SceneManager::LoadSceneAsyncNameIndexInternal(Ref<System::String> sceneName, int32_t sceneBuildIndex,
                                                                   bool isAdditive, bool mustCompleteNextFrame)
{
    return Ref<AsyncOperation>::FromObject(s_LoadSceneAsyncNameIndexInternal(
        sceneName.Get(), sceneBuildIndex, isAdditive ? 1 : 0, mustCompleteNextFrame ? 1 : 0));
}

} // namespace MirelEngine::SceneManagement
