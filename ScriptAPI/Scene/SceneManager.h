#pragma once

#include "ScriptAPI/Assets/AsyncOperation.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// MirelEngine.SceneManagement: the scenes as scripts see them. A Scene is the handle the engine's
// runtime scene manager gives a scene (0 for none); its name is looked up on every read. Every
// load goes through the one internal call, by name (index -1) or by build index; a scene the
// build does not have is logged and nothing happens. Main thread, like every script.
namespace MirelEngine::SceneManagement
{

enum class LoadSceneMode : int32_t
{
    // The new scene replaces the loaded ones.
    Single = 0,
    Additive = 1,
};
MIREL_ENUM(LoadSceneMode, "MirelEngine.SceneManagement", "LoadSceneMode")
MIREL_ENUM_VALUES(LoadSceneMode, {"Single", LoadSceneMode::Single}, {"Additive", LoadSceneMode::Additive})

struct Scene
{
    MIREL_VALUE_TYPE(Scene, "MirelEngine.SceneManagement", "Scene")
    MIREL_FIELD_F(int32_t, m_Handle, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t SceneGetHandle() const { return m_Handle; }
    int32_t SceneGetHashCode() const { return m_Handle; }
    // Null when the engine has no scene with this handle.
    Ref<System::String> SceneGetName() const { return s_GetNameInternal(m_Handle); }
    // True only for a boxed Scene with the same handle.
    bool SceneEqualsObject(System::Object* other) const;

    MIREL_BOUND_MEMBER(s_GetNameInternal, System::String*(int32_t),
                       "MirelEngine.SceneManagement.Scene::GetNameInternal(System.Int32)");
};
static_assert(sizeof(Scene) == 4);

class SceneManager : public System::Object
{
    MIREL_CLASS(SceneManager, System::Object, "MirelEngine.SceneManagement", "SceneManager")

    static Scene GetActiveScene();

    // The synchronous loads complete during the next frame.
    static void SceneManagerLoadSceneByName(Ref<System::String> sceneName) { Load(sceneName, -1, false, true); }
    static void SceneManagerLoadSceneByNameMode(Ref<System::String> sceneName, LoadSceneMode mode)
    {
        Load(sceneName, -1, mode == LoadSceneMode::Additive, true);
    }
    static void SceneManagerLoadSceneByIndex(int32_t sceneBuildIndex) { Load(nullptr, sceneBuildIndex, false, true); }
    static void SceneManagerLoadSceneByIndexMode(int32_t sceneBuildIndex, LoadSceneMode mode)
    {
        Load(nullptr, sceneBuildIndex, mode == LoadSceneMode::Additive, true);
    }
    // The operation of the load, or null when the scene is not in the build.
    static Ref<AsyncOperation> SceneManagerLoadSceneAsyncByName(Ref<System::String> sceneName)
    {
        return Load(sceneName, -1, false, false);
    }
    static Ref<AsyncOperation> SceneManagerLoadSceneAsyncByNameMode(Ref<System::String> sceneName, LoadSceneMode mode)
    {
        return Load(sceneName, -1, mode == LoadSceneMode::Additive, false);
    }

    static Ref<AsyncOperation> LoadSceneAsyncNameIndexInternal(Ref<System::String> sceneName, int32_t sceneBuildIndex,
                                                               bool isAdditive, bool mustCompleteNextFrame);

    MIREL_BOUND_MEMBER(s_GetActiveScene, void(int32_t*),
                       "MirelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene(MirelEngine.SceneManagement.Scene&)");
    MIREL_BOUND_MEMBER(s_LoadSceneAsyncNameIndexInternal, System::Object*(System::String*, int32_t, int32_t, int32_t),
                       "MirelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System.Int32,"
                       "System.Boolean,System.Boolean)");

private:
    static Ref<AsyncOperation> Load(Ref<System::String> sceneName, int32_t sceneBuildIndex, bool isAdditive,
                                    bool mustCompleteNextFrame)
    {
        return LoadSceneAsyncNameIndexInternal(sceneName, sceneBuildIndex, isAdditive, mustCompleteNextFrame);
    }
};

} // namespace MirelEngine::SceneManagement
