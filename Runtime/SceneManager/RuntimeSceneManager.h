#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GUID.h"

#include <cstdint>
#include <set>

// The runtime scene manager: the scenes that exist at run time, scene loads and the files a scene load reads.

class LoadSceneOperation;
class RuntimeCallbackRegistry;
struct SceneRecord;

// What loading a scene reads: the scene's path, its level file ("level%d") and its shared assets.
struct SceneLoadPaths
{
    core::string scenePath;
    core::string levelPath;
    core::string sharedAssetsPath;
    int32_t buildIndex = -1;
};

// Turns a scene name (build index -1) or a build index into the files to read. False when there is
// no such scene: an index outside the build list silently, a name with the error message.
bool ResolveSceneLoadPaths(const core::string& name, int32_t buildIndex, SceneLoadPaths& paths);

// Whether the data holds the level file of resolved paths and every shared-assets file that level
// file names: a scene load passes over a missing one in silence and runs the scene empty, or
// without the meshes and materials kept there. False with an error line naming the first file
// missing; `name` is the scene's name as asked for.
bool SceneFilesArePresent(const core::string& name, const SceneLoadPaths& paths);

// The scenes that exist at run time: which is active, which are being set up, and which game
// objects survive the loading of a new single scene. Starts scene loads and tears scenes down.
// It is the scene-root service of the transforms. One instance; main thread only.
class RuntimeSceneManager : public ISceneRootLists
{
public:
    RuntimeSceneManager();
    ~RuntimeSceneManager() override;
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    virtual SceneRecord* FindSceneByHandle(InstanceID handle) const;
    // The source scene's roots join the target, then the source is discarded.
    virtual bool MoveRootsAndDiscard(SceneRecord& source, SceneRecord& target);

    // A new scene record and its load queued; the operation carries one reference for the caller.
    LoadSceneOperation* BeginSceneLoad(const core::string& scenePath, const core::string& levelPath,
                                       const core::string& sharedAssetsPath, const GUIDBytes& guid, int32_t buildIndex,
                                       int32_t loadMode, bool mustCompleteNextFrame, SceneRecord** scene);
    // The same, waited for.
    SceneRecord* LoadSceneBlocking(const core::string& scenePath, const core::string& levelPath,
                                   const core::string& sharedAssetsPath, const GUIDBytes& guid, int32_t buildIndex,
                                   int32_t loadMode);

    SceneRecord* CreateEmptyScene();
    SceneRecord* CreateAndActivateEmptyScene();
    // Only a loaded scene that is not active yet; installs its managers and tells the hook.
    bool SetActiveScene(SceneRecord* scene);

    // ISceneRootLists: the active scene, else the scene being set up; roots join their scene.
    SceneRecord* GetActiveScene() override;
    SceneRecord* GetLoadingScene() override;
    void AddRootTransform(SceneRecord& scene, Transform& root) override;
    Object* GetSceneManager(SceneRecord& scene, int slot) override;

    void BeginIntegration(SceneRecord& scene);
    // The scene on top becomes loaded, and active when none is.
    void EndIntegration();

    bool TearDownScene(SceneRecord& scene);
    bool DiscardScene(SceneRecord& scene);
    bool RemoveScene(SceneRecord& scene);
    void DiscardLoadedScenes();

    bool DontDestroyOnLoad(Object& object);
    void CollectKeptObjects(std::set<InstanceID>& objects);

    const dynamic_array<SceneRecord*>& GetScenes() const { return m_Scenes; }
    const dynamic_array<InstanceID>& GetKeptObjects() const { return m_KeptObjects; }

private:
    SceneRecord* NewScene(const core::string& path, const core::string& sourcePath, const GUIDBytes& guid,
                          int32_t buildIndex);
    bool Contains(const SceneRecord* scene) const;
    void DestroyScene(SceneRecord* scene);

    dynamic_array<SceneRecord*> m_Scenes;
    SceneRecord* m_ActiveScene = nullptr;
    dynamic_array<SceneRecord*> m_IntegrationStack;
    dynamic_array<InstanceID> m_KeptObjects;
};

// The instance, made by the runtime's start-up and removed by its clean-up; null outside them.
RuntimeSceneManager* GetRuntimeSceneManager();
void CreateRuntimeSceneManager();
void DestroyRuntimeSceneManager();

// The scene manager's runtime module: the instance from start-up to clean-up (order 0).
void RegisterRuntimeSceneManagerModule(RuntimeCallbackRegistry& registry);
