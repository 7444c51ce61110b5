#pragma once

#include "Game/Framework/Routines/RoutineTask.h"
#include "Tests/Game/Framework/PoolTestScripts.h"

// The fixture of the factory and activator suites, on the pool suites' script manager: the
// framework's scene components and a task class are given their scripts, so prefab copies keep
// them, and prefabs hang under an inactive holder, where they stay asleep as prefab assets do.
// Also a scene manager with one active scene, so that keeping objects across scene loads and
// unloading a scene are real.
struct SceneRecord;

namespace activation_test
{
using Mirel::ScriptRuntime::Ref;

// A task the test moves from state to state by hand.
class HeldTask final : public Tarnwell::RoutineTask
{
    MIREL_CLASS(HeldTask, Tarnwell::RoutineTask, "ActivationTests", "HeldTask")
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    Ref<System::Collections::IEnumerator> Execute(int32_t) override { return nullptr; }
};

class ActivationTest : public pool_test::PoolTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // An awake-less template named so, under the inactive holder.
    Ref<MirelEngine::GameObject> MakePrefab(const char* name);
    // The scene loaded next: it becomes active, and the one before is unloaded with its objects.
    void LoadNextScene();
    // Active objects of the name.
    static int32_t CountNamed(const char* name);

    SceneRecord* m_Scene = nullptr;
    Ref<MirelEngine::GameObject> m_Prefabs;
};
} // namespace activation_test
