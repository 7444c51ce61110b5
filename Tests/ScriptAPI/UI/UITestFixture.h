#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/HandDrivenFrames.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The UI suites' scene: game objects made from scripts (plain or with a rect transform), a
// hand-driven clock whose frames run the way the player loop runs them, the suite's own script
// classes in "UICoreTests.dll", and the log of the test.
namespace ui_test
{
using Mirel::ScriptRuntime::Ref;

// What the test scripts were asked to do, one entry per call, in order.
std::vector<std::string>& Calls();
std::vector<std::string> TakeCalls();

// Destroys the graphics' shared work mesh, which lives as long as the scripts do (a suite's end
// takes it; the next graphic makes it again).
void ReleaseSharedWorkMesh();

class UITest : public testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    void Frame(double seconds) { m_Frames.Frame(seconds); }
    Ref<MirelEngine::GameObject> MakeObject(const char* name, const Ref<MirelEngine::GameObject>& parent = nullptr);
    Ref<MirelEngine::RectTransform> MakeRect(const char* name, const Ref<MirelEngine::Transform>& parent = nullptr);
    template <class Script>
    Ref<Script> AddScript(const Ref<MirelEngine::GameObject>& gameObject)
    {
        return Mirel::ScriptRuntime::RefCast<Script>(gameObject->AddComponent(Mirel::ScriptRuntime::TypeOf<Script>()));
    }
    // How many times the text was printed since the test began.
    int32_t LogCount(const std::string& text) const;
    std::string LogText() const { return m_Log.Text(); }

    LogCapture m_Log;
    HandDrivenFrames m_Frames;
    std::vector<int32_t> m_Made;
};

} // namespace ui_test
