#pragma once

#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "ScriptAPI/Input/Touch.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <string>
#include <vector>

// The classic gesture suites' fixture and its table-driven finger source.

class InputManager;

// An input source whose fingers answer a table the test fills before each frame, and the fixture
// that runs it on the framework's headless engine with a frame length per frame.
namespace classic_gesture_test
{
using Mirel::ScriptRuntime::Ref;
using ClassicGestures::FingerPhase;
using MirelEngine::Vector2;

constexpr int kTableFingers = 5;

struct FingerTable
{
    FingerPhase phase[kTableFingers] = {};
    Vector2 position[kTableFingers] = {};
    // Further passes RepeatUpdate asks for in the current frame.
    int repeats = 0;

    void Set(int finger, FingerPhase p, float x = 0.0f, float y = 0.0f)
    {
        phase[finger] = p;
        position[finger] = Vector2{x, y};
    }
};
FingerTable& Table();

class TableSource final : public ClassicGestures::ZavodeRereriva
{
    MIREL_CLASS(TableSource, ClassicGestures::ZavodeRereriva, "ClassicGestureTests", "TableSource")

    int32_t get_MaxFingers() override { return kTableFingers; }
    FingerPhase GetPhase(Ref<ClassicGestures::Finger> finger) override { return Table().phase[finger->get_Index()]; }
    Vector2 GetPosition(Ref<ClassicGestures::Finger> finger) override { return Table().position[finger->get_Index()]; }
    bool RepeatUpdate() override { return Table().repeats-- > 0; }
    MIREL_METHOD(get_MaxFingers)
    MIREL_METHOD(GetPhase)
    MIREL_METHOD(GetPosition)
    MIREL_METHOD(RepeatUpdate)
};

void RegisterClassicGestureTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

// What handlers saw, in order.
std::string& Trace();

class ClassicGestureTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("ClassicGestureTests.dll", &RegisterClassicGestureTestClasses); }
    void SetUp() override;
    void TearDown() override;

    // A source on a new object, enabled and started by one frame with no finger.
    Ref<TableSource> MakeSource(const char* name = "Gestures");
    // One frame of the given length after the table was filled.
    void Step(double seconds = kFrameTime) { m_Frames.Frame(seconds); }
    // The number of warnings logged since the last call.
    size_t TakeWarnings();

    // The engine's touches from the next frame on, in array order: (finger id, phase, x, y).
    struct TouchSpec
    {
        int32_t id;
        MirelEngine::TouchPhase phase;
        float x;
        float y;
    };
    void SetTouches(std::vector<TouchSpec> touches);
    // Mouse button state for the next frame; the press and release edges are the input manager's.
    void SetMouse(int button, bool held, float x, float y);
    // One frame, then the input manager's end of frame (the edges go).
    void InputFrame(double seconds = kFrameTime);

    InputManager* m_Input = nullptr;
};

} // namespace classic_gesture_test
