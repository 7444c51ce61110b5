/*
 * Builds and takes down the world the gesture tests run in, and turns their calls into engine
 * input. Test input lives in static storage: the slot table feeds TableProvider, while the touch
 * list feeds the engine's touch source through hooks set in SetUp. Keys, mouse and scroll go
 * straight to the input manager, whose axes are refreshed only by its Update, so tests that use
 * them run InputFrame instead of Step. Because that storage outlives a fixture, SetUp empties it
 * before each test.
 */
#include "Tests/Kits/Gestures/Global/GestureTestSupport.h"

#include "Tests/Kits/Gestures/Global/GestureTestScripts.h"

#include "Kits/Gestures/FingerClusterManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"
#include "ScriptAPI/Core/Time.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <cstring>

namespace gesture_test
{
namespace SR = Mirel::ScriptRuntime;
namespace G = Kits::Gestures;

namespace
{
std::vector<MirelEngine::Touch>& Touches()
{
    static std::vector<MirelEngine::Touch> touches;
    return touches;
}
} // namespace

// One table for the whole process: the singleton runs a copy of the provider template, and the
// copy must read the same slots the test writes.
SlotTable& Table()
{
    static SlotTable table;
    return table;
}

std::string& Trace()
{
    static std::string trace;
    return trace;
}

void RegisterGestureTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<TableProvider>(image);
    SR::RegisterClass<PerFingerTap>(image);
    SR::RegisterClass<ProbeGesture>(image);
    SR::RegisterClass<ProbeRecognizer>(image);
    SR::RegisterClass<MessageProbe>(image);
    SR::RegisterClass<ProviderSwitch>(image);
}

void GestureTest::SetUp()
{
    FrameworkTest::SetUp();
    Table() = SlotTable{};
    Trace().clear();
    Touches().clear();
    // Made by hand and owned by the fixture; TearDown destroys it.
    m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerInputManager, m_Input);
    m_Input->MakeDefaultAxes();
    InputTouchSource source;
    source.touchCount = [] { return static_cast<int32_t>(Touches().size()); };
    // Copies the raw bytes of one touch, so the record must have room for a whole
    // MirelEngine::Touch. An index outside the current list returns false and leaves the record
    // untouched.
    source.copyTouch = [](int32_t index, void* record) {
        if (index < 0 || index >= static_cast<int32_t>(Touches().size()))
            return false;
        std::memcpy(record, &Touches()[static_cast<size_t>(index)], sizeof(MirelEngine::Touch));
        return true;
    };
    SetInputTouchSource(source);
    m_Scripts = framework_test::StartScriptManagerFor(
        {TableProvider::StaticClass(), G::MouseInputProvider::StaticClass(), G::TouchInputProvider::StaticClass()});
    // Past the clock's start-up step to a whole second, so that frames of binary fractions land on
    // exact times and the thresholds compare as written.
    while (Now() < 0.75f)
        Step(0.25);
    // The loop ends below 1 because its last step starts under 0.75 and adds 0.25, so this frame
    // has a positive length: from 0.75 it lasts 0.25 s.
    Step(1.0 - static_cast<double>(Now()));
}

void GestureTest::TearDown()
{
    // Let go of the singleton before the framework tears down the objects behind it.
    m_Singleton = nullptr;
    FrameworkTest::TearDown();
    framework_test::StopScriptManager(m_Scripts);
    SetInputTouchSource({});
    // The global slot is emptied before the object is destroyed, so it never points at a dead
    // manager.
    SetGlobalManager(kManagerInputManager, nullptr);
    DestroySingleObject(m_Input);
    m_Input = nullptr;
    // The static events and the registry outlive every singleton; one test must not reach the next.
    G::ZavodeRereriva::OnGestureEvent.m_Handlers = nullptr;
    G::ZavodeRereriva::OnFingerEvent.m_Handlers = nullptr;
    G::ZavodeRereriva::get_RegisteredGestureRecognizers()->Clear();
    G::ZavodeRereriva::set_PixelDistanceScale(1.0f);
}

Ref<G::ZavodeRereriva> GestureTest::MakeSingletonOver(Ref<G::InputProvider> providerTemplate)
{
    Ref<MirelEngine::GameObject> holder = MakeGameObject("Gestures");
    // Inactive while the fields are set: the singleton reads its template when it wakes, and on an
    // active object it would wake inside AddScript with none.
    holder->SetActive(false);
    Ref<G::ZavodeRereriva> singleton = AddScript<G::ZavodeRereriva>(holder);
    singleton->mouseInputProvider = providerTemplate;
    singleton->touchInputProvider = providerTemplate;
    singleton->makePersistent = false;
    holder->SetActive(true);
    Step();
    m_Singleton = singleton;
    // Drops what start-up printed, so that the counts in a test cover only its own actions.
    m_Log.Clear();
    return singleton;
}

void GestureTest::InputFrame(double seconds)
{
    // Update turns the raw state into axes before the scripts read them; EndFrame closes the input
    // frame only after they have run.
    m_Input->Update();
    Step(seconds);
    m_Input->EndFrame();
}

float GestureTest::Now()
{
    return MirelEngine::Time::get_time();
}

namespace
{
size_t CountLevel(LogCapture& log, int mode)
{
    size_t count = 0;
    for (const LogCapture::Print& print : log.Prints())
        count += print.level == GetPrintLevelForMode(mode) ? 1 : 0;
    return count;
}
} // namespace

size_t GestureTest::TakeWarnings()
{
    const size_t count = CountLevel(m_Log, kLogScriptingWarning);
    // Clears prints of every level, not just the warnings counted: an error logged earlier is gone
    // for a later TakeErrors(). The same holds the other way round.
    m_Log.Clear();
    return count;
}

size_t GestureTest::TakeErrors()
{
    const size_t count = CountLevel(m_Log, kLogScriptingError);
    m_Log.Clear();
    return count;
}

void GestureTest::SetTouches(std::vector<TouchSpec> touches)
{
    // Replaces the whole list, which then stays in force for every frame until the next call; an
    // empty argument lifts all touches.
    Touches().clear();
    for (const TouchSpec& spec : touches)
    {
        MirelEngine::Touch touch{};
        touch.m_FingerId = spec.id;
        touch.m_Phase = spec.phase;
        touch.m_Position = Vector2{spec.x, spec.y};
        Touches().push_back(touch);
    }
}

void GestureTest::SetKey(int key, bool held)
{
    m_Input->SetKeyState(key, held);
}

void GestureTest::SetMouse(int button, bool held, float x, float y)
{
    // Mouse button b is key code 323 + b.
    m_Input->SetKeyState(323 + button, held);
    m_Input->SetMousePosition(InputVector2{x, y});
}

void GestureTest::SetScroll(float y)
{
    m_Input->SetMouseScrollDelta(InputVector2{0.0f, y});
}

} // namespace gesture_test
