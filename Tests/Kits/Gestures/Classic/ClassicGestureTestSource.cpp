/*
 * Holds the state and the engine hook-up behind the gesture tests. The finger table, the handler
 * trace and the engine touches are statics that outlive a test, so SetUp empties them before it
 * installs an input manager and a touch source that reads the touches. A test fills the table or
 * the touches, runs a frame and reads what the handlers left. TearDown detaches the source and the
 * manager before the manager is destroyed.
 */
#include "Tests/Kits/Gestures/Classic/ClassicGestureTestSource.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <cstring>

namespace classic_gesture_test
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Reached through a function because the callbacks in SetUp capture nothing and read the list at
// the time of the call.
std::vector<MirelEngine::Touch>& Touches()
{
    static std::vector<MirelEngine::Touch> touches;
    return touches;
}
} // namespace

FingerTable& Table()
{
    static FingerTable table;
    return table;
}

std::string& Trace()
{
    static std::string trace;
    return trace;
}

void RegisterClassicGestureTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<TableSource>(image);
}

void ClassicGestureTest::SetUp()
{
    FrameworkTest::SetUp();
    Table() = FingerTable{};
    Trace().clear();
    Touches().clear();
    m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerInputManager, m_Input);
    InputTouchSource source;
    source.touchCount = [] { return static_cast<int32_t>(Touches().size()); };
    source.copyTouch = [](int32_t index, void* record) {
        // The bounds are checked before the raw copy; the record must have room for a whole Touch.
        if (index < 0 || index >= static_cast<int32_t>(Touches().size()))
            return false;
        std::memcpy(record, &Touches()[static_cast<size_t>(index)], sizeof(MirelEngine::Touch));
        return true;
    };
    SetInputTouchSource(source);
}

void ClassicGestureTest::TearDown()
{
    FrameworkTest::TearDown();
    SetInputTouchSource({});
    SetGlobalManager(kManagerInputManager, nullptr);
    DestroySingleObject(m_Input);
    m_Input = nullptr;
    // The static events outlive every source; handlers of one test must not reach the next.
    ClassicGestures::ZavodeRereriva::OnFingersUpdated.m_Handlers = nullptr;
#define CLASSIC_GESTURE_CLEAR_EVENT(Name, Handler, Parameters, Arguments)                                    \
    ClassicGestures::ZavodeRereriva::Name.m_Handlers = nullptr;
    CLASSIC_GESTURE_EVENTS(CLASSIC_GESTURE_CLEAR_EVENT)
#undef CLASSIC_GESTURE_CLEAR_EVENT
}

Ref<TableSource> ClassicGestureTest::MakeSource(const char* name)
{
    Ref<TableSource> source = AddScript<TableSource>(MakeGameObject(name));
    Step();
    return source;
}

void ClassicGestureTest::SetTouches(std::vector<TouchSpec> touches)
{
    Touches().clear();
    for (const TouchSpec& spec : touches)
    {
        // Zeroed, so that the fields a spec does not name are the same in every test.
        MirelEngine::Touch touch{};
        touch.m_FingerId = spec.id;
        touch.m_Phase = spec.phase;
        touch.m_Position = Vector2{spec.x, spec.y};
        Touches().push_back(touch);
    }
}

void ClassicGestureTest::SetMouse(int button, bool held, float x, float y)
{
    // Mouse button b is key code 323 + b.
    m_Input->SetKeyState(323 + button, held);
    m_Input->SetMousePosition(InputVector2{x, y});
}

void ClassicGestureTest::InputFrame(double seconds)
{
    Step(seconds);
    // Last, since ending the frame earlier would drop the press and release edges before the
    // scripts saw them.
    m_Input->EndFrame();
}

size_t ClassicGestureTest::TakeWarnings()
{
    size_t count = 0;
    for (const LogCapture::Print& print : m_Log.Prints())
        count += print.level == GetPrintLevelForMode(kLogScriptingWarning) ? 1 : 0;
    // Prints of other levels go too, though they were not counted.
    m_Log.Clear();
    return count;
}

} // namespace classic_gesture_test
