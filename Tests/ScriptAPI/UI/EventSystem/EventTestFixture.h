#pragma once

#include "ScriptAPI/Input/Touch.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/StandaloneInputModule.h"
#include "Tests/ScriptAPI/UI/EventSystem/EventTestScripts.h"
#include "Tests/ScriptAPI/UI/UITestFixture.h"

#include <map>
#include <string>
#include <vector>

// The UI event suites' fixture: the UI suites' scene with driven input and a placeable raycaster.

class InputManager;

// The event suites' scene: the UI suites' objects and clock, an input manager the tests drive
// (touches, keys and mouse buttons by key code, the mouse position), and helpers that build an
// event system with its modules and a raycaster whose hits the test names by screen point.
namespace ui_event_test
{

class UIEventTest : public ui_test::UITest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The touches of the next frames: (finger id, phase, x, y).
    struct FingerState
    {
        int32_t id;
        MirelEngine::TouchPhase phase;
        float x;
        float y;
    };
    void SetTouches(const std::vector<FingerState>& touches);
    // A key (key code) or mouse button (323 + button) goes down or up before the next frame.
    void SetKey(int key, bool down);
    void SetMousePosition(float x, float y);
    // One frame of that length with the input of this frame, then the input's end of frame.
    void Step(double seconds = 1.0 / 60.0);

    // An event system with a standalone module, and a raycaster hitting the objects the test
    // places: every point inside a placed box hits its object (deepest placed last wins first).
    Ref<ES::EventSystem> MakeEventSystem(const char* name = "EventSystem");
    void Place(const Ref<MirelEngine::GameObject>& object, float x0, float y0, float x1, float y1);
    // An object with recorders for the named kinds ("PointerDown", "PointerClick", ...).
    Ref<MirelEngine::GameObject> MakeHandler(const char* name, const std::vector<const char*>& kinds,
                                             const Ref<MirelEngine::GameObject>& parent = nullptr);
    void AddRecorder(const Ref<MirelEngine::GameObject>& object, const std::string& kind);

    InputManager* m_Input = nullptr;
    Ref<ES::StandaloneInputModule> m_Module;
    Ref<TestRaycaster> m_Raycaster;
    struct PlacedBox
    {
        Ref<MirelEngine::GameObject> object;
        float x0, y0, x1, y1;
    };
    std::vector<PlacedBox> m_Boxes;
};

} // namespace ui_event_test
