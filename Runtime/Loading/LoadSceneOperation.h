#pragma once

#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Loading/LoadOperation.h"

#include <atomic>
#include <string>

// The scene load operation and the modes a scene load completes by.

struct SceneRecord;

// Scene modes: how the main-thread half completes a scene load.
enum SceneLoadMode : int32_t
{
    // The previous scenes go (kept objects stay), the new scene is woken, its managers become
    // current, an unload of unused assets follows and "OnLevelWasLoaded" is sent.
    kSceneLoadSingle = 0,
    // Woken next to the other scenes.
    kSceneLoadAdditive = 1,
    // The first scene at start-up: single, without the message and the unload.
    kSceneLoadFirstScene = 2,
    kSceneLoadNoCompletion = 3,
    kSceneLoadNoCompletionNoUnload = 4,
    kSceneLoadAdditiveOther = 5,
};

// Loads one scene: on the loading thread its shared-assets file and its scene file are read into
// the persistent manager's pending table; on the main thread the assets are handed over within the
// budget, then the scene is completed by its mode. Progress rises to 0.9 while reading and holds
// there until the scene is activated; setting the activation flag false holds it back.
class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation(SceneRecord& scene, const core::string& scenePath, int32_t loadMode, bool mustCompleteNextFrame);

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation.load(std::memory_order_relaxed); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow, std::memory_order_relaxed); }
    void RunOnLoadingThread() override;
    bool IntegrateObjectsWithinBudget(float budgetMs) override;
    void CompleteOnMainThread() override;
    bool RequiresImmediateCompletion() override { return m_MustCompleteNextFrame; }

    SceneRecord* GetScene() const { return m_Scene; }
    int32_t GetLoadMode() const { return m_LoadMode; }

protected:
    // A load that never completed takes its scene record with it.
    ~LoadSceneOperation() override;

private:
    void Awaken();
    void CompleteSingle();
    void CompleteAdditive();

    SceneRecord* m_Scene;
    std::string m_ScenePath;
    InitializeAfterLoadQueue m_AwakeQueue;
    // Set once the loading thread has handed the scene's objects to the queue: the persistent
    // manager is told when they have been set up.
    bool m_AwakeQueueHandedOver = false;
    int32_t m_LoadMode;
    std::atomic<bool> m_AllowSceneActivation{true};
    bool m_ObjectsIntegrated = false;
    bool m_MustCompleteNextFrame;
};

// Creates the load of a scene whose record the scene manager made, sets the record to loading and
// queues it; modes 0 and 3 also queue an unload of unused assets behind it. Returns the operation
// with the caller's reference.
LoadSceneOperation* QueueSceneLoad(SceneRecord& scene, const core::string& levelPath, int32_t loadMode,
                                   bool mustCompleteNextFrame);

