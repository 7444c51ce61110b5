#pragma once

#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "ScriptAPI/Core/Component.h"

#include <string>
#include <vector>

// Scripts of the pool suites, in their own "PoolTests.dll": a recorder that notes every engine and
// pool message it receives as "<object name> <message>" in one shared list, and the fixture that
// opens the assembly and clears both pools' objects after each test.
class Object;

namespace pool_test
{
using Mirel::ScriptRuntime::Ref;

std::vector<std::string>& Heard();
// The lines heard since the last call, joined by ", ".
std::string TakeHeard();

class Recorder : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Recorder, MirelEngine::MonoBehaviour, "PoolTests", "Recorder")

    void Awake() { Note("Awake"); }
    void Start() { Note("Start"); }
    void OnDestroy() { Note("OnDestroy"); }
    // The Poolable pool's own messages.
    void OnPoolableFirstSpawn() { Note("first-spawn"); }
    void OnPoolableSpawn() { Note("spawn"); }
    void OnPoolableDespawn() { Note("despawn"); }
    // The ObjectSpawner pool's own messages.
    void OnPoolInstanceCreated() { Note("created"); }
    void OnPoolActivated() { Note("activated"); }
    void OnPoolDeactivated() { Note("deactivated"); }
    MIREL_METHOD(OnPoolableFirstSpawn)
    MIREL_METHOD(OnPoolableSpawn)
    MIREL_METHOD(OnPoolableDespawn)
    MIREL_METHOD(OnPoolInstanceCreated)
    MIREL_METHOD(OnPoolActivated)
    MIREL_METHOD(OnPoolDeactivated)

    void Note(const char* what);

private:
    // The destroyed message reaches non-public handlers only.
    void OnPoolInstanceDestroyed() { Note("destroyed"); }
    MIREL_METHOD(OnPoolInstanceDestroyed)
};

// Returns its own object to the Poolable pool when told it is going back: a handler that re-enters
// the pool during a destroy.
class SelfReturner final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SelfReturner, MirelEngine::MonoBehaviour, "PoolTests", "SelfReturner")

    void OnPoolableDespawn();
    MIREL_METHOD(OnPoolableDespawn)
};

class PoolTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // An object under the parent, carrying a Recorder.
    Ref<MirelEngine::GameObject> MakeRecorded(const char* name, const Ref<MirelEngine::GameObject>& parent = nullptr);

private:
    ::Object* m_ScriptManager = nullptr;
    std::vector<int32_t> m_RootsBefore;
};
} // namespace pool_test
