#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GUID.h"

#include <cstdint>

// The record of one scene: its names, load state, root transforms and per-scene managers.

class InitializeAfterLoadQueue;

// Load states of a scene.
enum SceneLoadState : int32_t
{
    kSceneNotLoaded = 0,
    kSceneLoading = 1,
    kSceneLoaded = 2,
};

// One scene that is loaded, being loaded or created empty: its names, its load state, the list of
// its root transforms and its own per-scene managers (the settings objects that become the current
// ones while it is the active scene). Owned by the runtime scene manager; main thread.
struct SceneRecord
{
    // The per-scene managers fill the last four slots of the global manager table.
    static constexpr int kManagerCount = 4;
    static constexpr int kFirstManagerSlot = 23;

    // Load state "not loaded", no managers, no roots; the name is the path's last component
    // without its extension.
    SceneRecord(InstanceID handle, const core::string& path, const core::string& sourcePath, const GUIDBytes& guid,
                int32_t buildIndex);
    ~SceneRecord();
    SceneRecord(const SceneRecord&) = delete;
    SceneRecord& operator=(const SceneRecord&) = delete;

    InstanceID GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    // A scene loaded by name from a script keeps the name it was asked for.
    void SetName(const core::string& name) { m_Name = name; }
    const core::string& GetSourcePath() const { return m_SourcePath; }
    const GUIDBytes& GetGUID() const { return m_GUID; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    SceneLoadState GetLoadState() const { return m_LoadState; }
    void SetLoadState(SceneLoadState state) { m_LoadState = state; }

    // Takes the managers from the queue's manager bucket (a second one of a type is refused with
    // "Multiple managers are loaded of type: %s") and creates the missing ones.
    void TakeSceneManagers(const InitializeAfterLoadQueue& queue);
    // A fresh manager of every registered type: the managers of an empty scene.
    void CreateSceneManagers();
    // Installs the scene's managers in the global manager table; slots it lacks stay as they are.
    void MakeManagersCurrent() const;
    // The scene's manager for a global table slot (23 to 26), loaded when needed; null when none.
    Object* GetSceneManager(int slot) const;
    InstanceID GetSceneManagerID(int index) const { return m_Managers[index]; }
    void DestroySceneManagers();
    // Destroys the game object of every root transform, first root first.
    void DestroyRootObjects();

    // Links a root (once) at the head of the list; its scene becomes this record either way.
    void AddRoot(Transform& transform);
    void RemoveRoot(Transform& transform);
    void RemoveAllRoots();
    bool HasRoots() const { return m_Roots.next != &m_Roots; }
    Transform* GetFirstRoot() const { return HasRoots() ? m_Roots.next->owner : nullptr; }
    size_t CountRoots() const;
    // Appends every root of other, in order, to the end of this list, pointing them at this scene.
    void TakeRootsOf(SceneRecord& other);

private:
    InstanceID m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SourcePath;
    GUIDBytes m_GUID;
    int32_t m_BuildIndex;
    SceneLoadState m_LoadState = kSceneNotLoaded;
    InstanceID m_Managers[kManagerCount] = {};
    // Sentinel of the circular list of root transforms.
    Transform::RootListNode m_Roots;
};

// The last component of a path without its extension ("Levels/Main.scene" gives "Main").
core::string SceneNameFromPath(const core::string& path);
