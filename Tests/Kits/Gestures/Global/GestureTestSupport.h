#pragma once

#include "Kits/Gestures/InputProvider.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "ScriptAPI/Input/Touch.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <string>
#include <vector>

// The gesture suites' fixture and its table-driven finger provider.

class InputManager;

// A finger provider whose slots answer a table the test fills before each frame, and the fixture
// that runs the gesture singleton over it (or over the kit's own providers) on the framework's
// headless engine, with a frame length per frame.
namespace gesture_test
{
using Mirel::ScriptRuntime::Ref;
using MirelEngine::Vector2;

constexpr int kTableSlots = 5;

struct SlotTable
{
    bool down[kTableSlots] = {};
    Vector2 position[kTableSlots] = {};

    void Down(int slot, float x, float y)
    {
        down[slot] = true;
        position[slot] = Vector2{x, y};
    }
    void Up(int slot) { down[slot] = false; }
};
SlotTable& Table();

class TableProvider final : public Kits::Gestures::InputProvider
{
    MIREL_CLASS(TableProvider, Kits::Gestures::InputProvider, "GlobalGestureTests", "TableProvider")

    int32_t get_MaxFingers() override { return kTableSlots; }
    void GetInputState(int32_t slot, bool& down, Vector2& position) override
    {
        down = slot >= 0 && slot < kTableSlots && Table().down[slot];
        position = down ? Table().position[slot] : Vector2{0.0f, 0.0f};
    }
    MIREL_METHOD(get_MaxFingers)
};

void RegisterGestureTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

// What handlers saw, in order.
std::string& Trace();

class GestureTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("GlobalGestureTests.dll", &RegisterGestureTestClasses); }
    // The input manager and touch source; the clock then stands at a whole second.
    void SetUp() override;
    void TearDown() override;

    // The singleton on a new object over a provider copied from a template of the given kind,
    // started by one frame with no finger.
    template <class Provider = TableProvider>
    Ref<Kits::Gestures::ZavodeRereriva> MakeSingleton()
    {
        Ref<MirelEngine::GameObject> templateObject = MakeGameObject("Provider");
        Ref<Kits::Gestures::InputProvider> providerTemplate(AddScript<Provider>(templateObject).Get());
        return MakeSingletonOver(providerTemplate);
    }
    Ref<Kits::Gestures::ZavodeRereriva> MakeSingletonOver(Ref<Kits::Gestures::InputProvider> providerTemplate);

    // A component on a new object, started by one frame with no finger change.
    template <class C>
    Ref<C> Make(const char* name = "Recognizer")
    {
        Ref<C> component = AddScript<C>(MakeGameObject(name));
        Step();
        return component;
    }

    // One frame of the given length.
    void Step(double seconds = kShortFrame) { m_Frames.Frame(seconds); }
    // The input manager's axes from the state set, one frame, then the input manager's end of frame.
    void InputFrame(double seconds = kShortFrame);
    static float Now();
    // The warnings and errors logged since the last call.
    size_t TakeWarnings();
    size_t TakeErrors();

    // The engine's touches from the next frame on: (finger id, phase, x, y).
    struct TouchSpec
    {
        int32_t id;
        MirelEngine::TouchPhase phase;
        float x;
        float y;
    };
    void SetTouches(std::vector<TouchSpec> touches);
    void SetKey(int key, bool held);
    void SetMouse(int button, bool held, float x, float y);
    void SetScroll(float y);

    // Frame lengths that keep the clock on exact times.
    static constexpr double kShortFrame = 0.03125;
    static constexpr double kLongFrame = 0.125;

    InputManager* m_Input = nullptr;
    ::Object* m_Scripts = nullptr;
    Ref<Kits::Gestures::ZavodeRereriva> m_Singleton;
};

} // namespace gesture_test
