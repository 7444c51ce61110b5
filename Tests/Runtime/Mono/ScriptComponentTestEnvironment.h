#pragma once

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Tests/Runtime/Mono/ScriptComponentTestScripts.h"
#include "Tests/TestSupport/HandDrivenFrames.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The suite's scripts and call log by their short names.
using ScriptComponentTests::EngineObject;
using ScriptComponentTests::ImageEffect;
using ScriptComponentTests::LifeCycle;
using ScriptComponentTests::Receiver;
using ScriptComponentTests::SetupCoroutine;
using ScriptComponentTests::Settings;
using ScriptComponentTests::TakeCalls;
using ScriptComponentTests::UsesGUI;
using ScriptComponentTests::Waiter;

// The suite's process: the engine's classes and messages as the player starts them, the script
// runtime over the test "MirelEngine.dll". Each test gets a time manager on a hand-driven clock
// and a delayed-call manager, and runs frames the way the player loop does.
class ScriptComponentTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame of 0.1 s: the frame-start pass, the fixed steps with FixedUpdate and their passes,
    // Update and its pass, LateUpdate and its pass, the end-of-frame pass. Calls are marked with
    // "|" before each frame.
    void Frame();
    // An active game object with a transform, destroyed by TearDown.
    GameObject& MakeGameObject(const char* name = "Thing");
    // Adds a script component of the class and returns it (null when refused).
    MonoBehaviour* AddScript(GameObject& gameObject, RuntimeClass* klass);
    template <class Script>
    MonoBehaviour* AddScript(GameObject& gameObject)
    {
        return AddScript(gameObject, Script::StaticClass());
    }
    std::string TakeLog();

    LogCapture m_Log;
    HandDrivenFrames m_Frames;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    std::vector<InstanceID> m_GameObjects;
};
