#pragma once

#include "Platform/Host/Device/DefaultsStore.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/TestSupport/HandDrivenFrames.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The framework suites' fixture: a headless engine with the script runtime and hand-driven frames.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}
class PhysicsManager;
class TagManager;
class Object;

// The framework's suites run on a headless engine: the engine's classes, the script runtime over
// the real "MirelEngine.dll" and "MirelGame.dll" with every internal call, and an empty scene whose
// frames of 1/60 s run the way the player loop runs them (HandDrivenFrames). A suite may add an
// assembly of its own test scripts.
namespace framework_test
{
using Mirel::ScriptRuntime::Ref;

class FrameworkTest : public testing::Test
{
public:
    static constexpr double kFrameTime = 1.0 / 60.0;

protected:
    // Opens "MirelGame.dll" and, when given, the suite's own assembly (registered under the name on
    // first use); call from SetUpTestSuite.
    static void OpenAssemblies(const char* testAssembly = nullptr,
                               void (*registerClasses)(Mirel::ScriptRuntime::AssemblyImage*) = nullptr);

    void SetUp() override;
    void TearDown() override;

    // One frame of 1/60 s.
    void Frame();
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    // An active game object with a transform under the parent when given, destroyed by TearDown.
    Ref<MirelEngine::GameObject> MakeGameObject(const char* name = "Thing",
                                                const Ref<MirelEngine::GameObject>& parent = nullptr);
    template <class Script>
    Ref<Script> AddScript(const Ref<MirelEngine::GameObject>& gameObject)
    {
        return Mirel::ScriptRuntime::RefCast<Script>(gameObject->AddComponent(Mirel::ScriptRuntime::TypeOf<Script>()));
    }
    // The log lines since the last call.
    std::string TakeLog();

    // Destroys the loose assets the test made (see m_Existing).
    void DestroyLooseAssets();

    LogCapture m_Log;
    HandDrivenFrames m_Frames;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    std::vector<int32_t> m_Made;
    // The engine objects alive when the test began: what the test made besides them and left
    // without a game object (meshes, clips, scriptable objects) goes at TearDown.
    std::vector<int32_t> m_Existing;
    // The test's own player preferences: a store file in a fresh folder that TearDown removes, and
    // the framework's saved switches read anew from it.
    std::string m_PreferencesFolder;
    std::string m_PreferencesFile;
    std::unique_ptr<Mirel::Host::DefaultsStore> m_Preferences;
    // The screen manager was made by SetUp, and goes with TearDown.
    bool m_OwnsScreen = false;
};

// The physics manager and module (the module installed only when none is), and with a layer name
// a tag manager naming that layer, set up for one test and taken down again.
class PhysicsWorld
{
public:
    void Install(int32_t layer = -1, const char* layerName = nullptr);
    void Uninstall();

private:
    PhysicsManager* m_Physics = nullptr;
    TagManager* m_Tags = nullptr;
    bool m_InstalledModule = false;
};
// Copies bind their scripts through the scripts' assets, which the script manager keeps. Suites
// that copy objects run without the manager started; these make one with the given script classes
// linked to their assets (none when a manager runs already), and destroy it with those assets.
::Object* StartScriptManagerFor(std::initializer_list<Mirel::ScriptRuntime::RuntimeClass*> scriptClasses);
void StopScriptManager(::Object*& manager);
} // namespace framework_test
