/*
 * Runs a whole gesture source, from the finger table through the recognizers it makes for itself
 * to the static events of ZavodeRereriva. Text traces check the order and arguments of those
 * events; other tests count the components under the source's nodes, compare copies with their
 * templates and pick objects through a raycaster. A source reads its settings and templates when
 * it is enabled, so those must be set while its object is still inactive. The table, the trace and
 * the static events are shared by whatever source is alive, so a test that makes several destroys
 * one before making the next.
 */
#include "Kits/Gestures/Classic/DefaultGestures.h"
#include "Kits/Gestures/Classic/Recognizers/TapGestureRecognizer.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Kits/Gestures/ScreenRaycaster.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Kits/Gestures/Classic/ClassicGestureTestSource.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace classic_gesture_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using namespace ClassicGestures;
using P = FingerPhase;

// Uses the shortest form of each number, so 105.0 is written as 105 and a point as "(105,200)".
std::string Point(Vector2 v)
{
    char text[48];
    std::snprintf(text, sizeof(text), "(%g,%g)", static_cast<double>(v.x), static_cast<double>(v.y));
    return text;
}

// Every static event the tests read writes its name and arguments to the trace.
void TraceStaticEvents()
{
    ZavodeRereriva::add_OnFingerDown(FingerDownEventHandler::FromLambda(
        [](int32_t i, Vector2 p) { Trace() += "FingerDown " + std::to_string(i) + Point(p) + ";"; }));
    // The time held is written with two decimals, so half a second reads "0.50".
    ZavodeRereriva::add_OnFingerUp(FingerUpEventHandler::FromLambda([](int32_t i, Vector2 p, float held) {
        char text[24];
        std::snprintf(text, sizeof(text), " %.2f", static_cast<double>(held));
        Trace() += "FingerUp " + std::to_string(i) + Point(p) + text + ";";
    }));
    ZavodeRereriva::add_OnDragBegin(DragBeginEventHandler::FromLambda(
        [](Vector2 p, Vector2 s) { Trace() += "DragBegin " + Point(p) + Point(s) + ";"; }));
    ZavodeRereriva::add_OnDragMove(DragMoveEventHandler::FromLambda(
        [](Vector2 p, Vector2 d) { Trace() += "DragMove " + Point(p) + Point(d) + ";"; }));
    ZavodeRereriva::add_OnDragEnd(
        DragEndEventHandler::FromLambda([](Vector2 p) { Trace() += "DragEnd " + Point(p) + ";"; }));
    ZavodeRereriva::add_OnFingerDragBegin(FingerDragBeginEventHandler::FromLambda([](int32_t i, Vector2 p, Vector2 s) {
        Trace() += "FingerDragBegin " + std::to_string(i) + Point(p) + Point(s) + ";";
    }));
    ZavodeRereriva::add_OnFingerDragMove(FingerDragMoveEventHandler::FromLambda([](int32_t i, Vector2 p, Vector2 d) {
        Trace() += "FingerDragMove " + std::to_string(i) + Point(p) + Point(d) + ";";
    }));
    ZavodeRereriva::add_OnFingerDragEnd(FingerDragEndEventHandler::FromLambda(
        [](int32_t i, Vector2 p) { Trace() += "FingerDragEnd " + std::to_string(i) + Point(p) + ";"; }));
    ZavodeRereriva::add_OnLongPress(
        LongPressEventHandler::FromLambda([](Vector2 p) { Trace() += "LongPress " + Point(p) + ";"; }));
    ZavodeRereriva::add_OnFingerLongPress(FingerLongPressEventHandler::FromLambda(
        [](int32_t i, Vector2 p) { Trace() += "FingerLongPress " + std::to_string(i) + Point(p) + ";"; }));
    ZavodeRereriva::add_OnTap(TapEventHandler::FromLambda(
        [](int32_t taps, Vector2 p) { Trace() += "Tap " + std::to_string(taps) + Point(p) + ";"; }));
    // The positions are left out because the pinch test looks only at the order of events and at
    // the delta.
    ZavodeRereriva::add_OnPinchBegin(
        PinchEventHandler::FromLambda([](Vector2, Vector2) { Trace() += "PinchBegin;"; }));
    ZavodeRereriva::add_OnPinchMove(PinchMoveEventHandler::FromLambda([](Vector2, Vector2, float delta) {
        char text[32];
        std::snprintf(text, sizeof(text), "PinchMove %g;", static_cast<double>(delta));
        Trace() += text;
    }));
}

class DefaultGestureTest : public ClassicGestureTest
{
protected:
    // A source whose settings and templates are set before it is enabled.
    Ref<TableSource> MakeConfigured(const std::function<void(Ref<TableSource>)>& configure)
    {
        // The object is switched off before the script is added, so the script is not enabled
        // until its object is switched on again. Configuring it later would be too late, since the
        // recognizers are made by then.
        Ref<ME::GameObject> object = MakeGameObject("Gestures");
        object->SetActive(false);
        Ref<TableSource> source = AddScript<TableSource>(object);
        configure(source);
        object->SetActive(true);
        Step();
        return source;
    }
    // Returns -1 for a missing node and 0 for a node without gesture components, so a test that
    // expects 0 also requires the node to exist. Scripts derived from GestureComponent count as
    // well.
    static int32_t Children(const Ref<ME::Transform>& node, const char* name)
    {
        Ref<ME::Transform> child = node->Find(System::String::New(name));
        return child.IsNull() ? -1 : child->get_gameObject()->GetComponents(SR::TypeOf<GestureComponent>())->GetLength();
    }
};

// The frames are 0.125 s apart, so the release, four steps after the touch, reports 0.50 s held.
TEST_F(DefaultGestureTest, FingerDownComesFirstAndADragEndsAfterTheFingersUp)
{
    MakeSource();
    TraceStaticEvents();
    const struct
    {
        P phase;
        float x;
    } frames[] = {{P::Began, 100.0f}, {P::Moved, 104.9f}, {P::Moved, 105.0f}, {P::Moved, 160.0f}, {P::Ended, 160.0f}};
    for (const auto& f : frames)
    {
        Table().Set(0, f.phase, f.x, 200.0f);
        Step(0.125);
    }
    // Nothing at 4.9 pixels; at 5.0 both drags begin from the touch-down point. The finger's up
    // runs before the update in which the drags see it gone.
    EXPECT_EQ(Trace(), "FingerDown 0(100,200);"
                       "DragBegin (105,200)(100,200);FingerDragBegin 0(105,200)(100,200);"
                       "DragMove (160,200)(55,0);FingerDragMove 0(160,200)(55,0);"
                       "FingerUp 0(160,200) 0.50;"
                       "DragEnd (160,200);FingerDragEnd 0(160,200);");
}

TEST_F(DefaultGestureTest, LongPressAndTapThroughTheStaticEvents)
{
    MakeSource();
    TraceStaticEvents();
    // Drops the two handlers just added, which leaves the recognizers' events alone in the trace.
    // It has to come after TraceStaticEvents.
    ZavodeRereriva::OnFingerDown.m_Handlers = nullptr;
    ZavodeRereriva::OnFingerUp.m_Handlers = nullptr;
    // Held still for a second: one long press, global and the finger's.
    Table().Set(0, P::Began, 50.0f, 50.0f);
    Step(0.125);
    // Twelve steps of 0.125 s make 1.5 s, well past the needed second, so a second long press
    // would show up in the exact comparison below.
    for (int i = 0; i < 12; ++i)
    {
        Table().Set(0, P::Stationary, 50.0f, 50.0f);
        Step(0.125);
    }
    EXPECT_EQ(Trace(), "LongPress (50,50);FingerLongPress 0(50,50);");
    Table().Set(0, P::Ended, 50.0f, 50.0f);
    Step(0.125);
    Table().Set(0, P::None);
    // Half a second with no finger down is longer than the quarter second a tap waits after its
    // release, so nothing from this part runs into the next.
    Step(0.5);

    // Moved 6 pixels first: no long press.
    Trace().clear();
    Table().Set(0, P::Began, 50.0f, 50.0f);
    Step(0.125);
    Table().Set(0, P::Moved, 56.0f, 50.0f);
    Step(0.125);
    // The finger returns to its starting point and is then held for more than a second. Having
    // once gone too far still rules out the long press.
    Table().Set(0, P::Moved, 50.0f, 50.0f);
    Step(0.125);
    for (int i = 0; i < 10; ++i)
    {
        Table().Set(0, P::Stationary, 50.0f, 50.0f);
        Step(0.125);
    }
    // Looks for the one word instead of comparing the whole trace, because 6 pixels is enough to
    // begin a drag and so the trace is not empty.
    EXPECT_FALSE(Contains(Trace(), "LongPress"));
    Table().Set(0, P::Ended, 50.0f, 50.0f);
    Step(0.125);
    Table().Set(0, P::None);
    Step(0.5);

    // A quick tap: counted once, recognized a quarter second after the release.
    Trace().clear();
    Table().Set(0, P::Began, 30.0f, 40.0f);
    Step(0.0625);
    Table().Set(0, P::Ended, 30.0f, 40.0f);
    Step(0.0625);
    Table().Set(0, P::None);
    Step(0.125);
    // Only 0.125 s has passed since the release. The next step brings it to 0.375 s, past the
    // quarter second, and the tap is then reported with its count and point.
    EXPECT_FALSE(Contains(Trace(), "Tap"));
    Step(0.25);
    EXPECT_TRUE(Contains(Trace(), "Tap 1(30,40);")) << Trace();
}

TEST_F(DefaultGestureTest, TwoFingersPinchOnlyPastTheGapChange)
{
    MakeSource();
    TraceStaticEvents();
    // Only the down handler is dropped, since no finger is lifted before the last check.
    ZavodeRereriva::OnFingerDown.m_Handlers = nullptr;
    Table().Set(0, P::Began, 100.0f, 100.0f);
    Table().Set(1, P::Began, 200.0f, 100.0f);
    Step(0.125);
    Table().Set(0, P::Moved, 98.0f, 100.0f);
    Table().Set(1, P::Moved, 202.0f, 100.0f);
    Step(0.125);
    EXPECT_FALSE(Contains(Trace(), "Pinch")) << Trace();
    // The gap goes from 100 to 104, where nothing happens, and then to 107. There the pinch begins
    // after 5 pixels and the remaining 2 arrive as its first move.
    Table().Set(0, P::Moved, 96.5f, 100.0f);
    Table().Set(1, P::Moved, 203.5f, 100.0f);
    Step(0.125);
    Table().Set(0, P::Moved, 96.0f, 100.0f);
    Table().Set(1, P::Moved, 204.0f, 100.0f);
    Step(0.125);
    EXPECT_TRUE(Contains(Trace(), "PinchBegin;PinchMove 2;")) << Trace();
}

// One row per settings case: the components under the global node and under finger 0's node, and
// whether a finger's down reaches OnFingerDown.
TEST_F(DefaultGestureTest, TheSettingsChooseWhatIsMade)
{
    struct Case
    {
        const char* name;
        std::function<void(Ref<GestureSettings>)> settings;
        int32_t globalComponents;
        int32_t fingerComponents;
        bool fingerDown;
    };
    // The global ten are long press, drag, swipe, tap, pinch and rotation plus the four two-finger
    // ones. A finger has five: the event detector, drag, tap, swipe and long press. Switching off
    // a set leaves its nodes in place with nothing on them. Switching off down and up keeps all
    // five components and silences only the event.
    const Case cases[] = {
        {"everything", [](Ref<GestureSettings>) {}, 10, 5, true},
        {"only the global switch",
         [](Ref<GestureSettings> s) {
             Ref<GlobalGestureSettings> g = s->globalGestures;
             g->longPress = g->drag = g->swipe = g->tap = g->pinch = g->rotation = false;
             g->twoFingerLongPress = g->twoFingerDrag = g->twoFingerSwipe = g->twoFingerTap = false;
         },
         0, 5, true},
        {"no per-finger set", [](Ref<GestureSettings> s) { s->zavodeRereriva->enabled = false; }, 10, 0, false},
        {"no down and up", [](Ref<GestureSettings> s) { s->zavodeRereriva->fingerDownUp = false; }, 10, 5, false},
        {"no global set", [](Ref<GestureSettings> s) { s->globalGestures->enabled = false; }, 0, 5, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<TableSource> source = MakeConfigured([&](Ref<TableSource> s) { c.settings(s->settings); });
        Ref<ME::Transform> root = source->get_transform();
        EXPECT_EQ(Children(root, ZavodeRereriva::kGlobalNodeName), c.globalComponents);
        EXPECT_EQ(Children(root, "Finger0"), c.fingerComponents);
        EXPECT_EQ(Children(root, "Finger4"), c.fingerComponents);
        // The global members are null exactly when no global component was made, whether the whole
        // set or each single switch was off.
        EXPECT_EQ(ZavodeRereriva::get_DefaultGestures()->drag.IsNull(), c.globalComponents == 0);
        TraceStaticEvents();
        Table().Set(0, P::Began, 1.0f, 1.0f);
        Step();
        EXPECT_EQ(Contains(Trace(), "FingerDown"), c.fingerDown);
        ME::Object::DestroyImmediate(Ref<ME::Object>(source->get_gameObject().Get()), false);
        // Run by hand to give each row a new environment. The SetUp that follows is matched by the
        // next row's TearDown or, after the last row, by the framework's own call.
        TearDown();
        SetUp();
    }
}

TEST_F(DefaultGestureTest, TemplatesGiveTheirSettingsAndAMissingOneStopsTheSetUp)
{
    Ref<ME::GameObject> holder = MakeGameObject("Templates");
    // Inactive, so the templates only hold settings and never take part in recognizing.
    holder->SetActive(false);
    Ref<GestureDefaults> defaults = ME::ScriptableObject::CreateInstance<GestureDefaults>();
    ASSERT_FALSE(defaults.IsNull());
    defaults->fingerEventDetector = AddScript<FingerEventDetector>(holder);
    defaults->fingerDrag = AddScript<DragGestureRecognizer>(holder);
    defaults->fingerTap = AddScript<TapGestureRecognizer>(holder);
    defaults->fingerSwipe = AddScript<SwipeGestureRecognizer>(holder);
    defaults->fingerLongPress = AddScript<LongPressGestureRecognizer>(holder);
    defaults->drag = AddScript<DragGestureRecognizer>(holder);
    defaults->tap = AddScript<TapGestureRecognizer>(holder);
    defaults->swipe = AddScript<SwipeGestureRecognizer>(holder);
    defaults->longPress = AddScript<LongPressGestureRecognizer>(holder);
    defaults->pinch = AddScript<PinchGestureRecognizer>(holder);
    defaults->rotation = AddScript<RotationGestureRecognizer>(holder);
    defaults->twoFingerDrag = AddScript<DragGestureRecognizer>(holder);
    defaults->twoFingerTap = AddScript<TapGestureRecognizer>(holder);
    defaults->twoFingerSwipe = AddScript<SwipeGestureRecognizer>(holder);
    defaults->twoFingerLongPress = AddScript<LongPressGestureRecognizer>(holder);
    // Different values for the global and the per-finger drag, so a copy made from the wrong
    // template would be noticed. The finger count of 3 is there to be overruled.
    defaults->drag->moveTolerance = 20.0f;
    defaults->fingerDrag->moveTolerance = 30.0f;
    defaults->twoFingerDrag->requiredFingerCount = 3;

    // Templates must be in place before the source is enabled, which is why they are set through
    // MakeConfigured.
    Ref<TableSource> source = MakeConfigured([&](Ref<TableSource> s) { s->defaults = defaults; });
    Ref<ClassicGestures::DefaultGestures> made = ZavodeRereriva::get_DefaultGestures();
    EXPECT_FLOAT_EQ(made->drag->moveTolerance, 20.0f);
    EXPECT_FLOAT_EQ((*made->fingers)[2]->drag->moveTolerance, 30.0f);
    // The set-up's own settings win over the template's.
    EXPECT_EQ(made->twoFingerDrag->requiredFingerCount, 2);
    EXPECT_EQ(made->tap->requiredTaps, 0);
    // The template stays as it was, and the copy is a component of its own, enabled.
    EXPECT_NE(made->drag.Get(), defaults->drag.Get());
    // The copy is on even though its template lies on an inactive object.
    EXPECT_TRUE(made->drag->get_enabled());
    // A drag under the template's tolerance begins nothing; past it the copy still bridges.
    TraceStaticEvents();
    // 19 pixels would have passed the usual 5 but not the template's 20. At 21 the drag begins and
    // still reports the touch-down point, (0, 0), as its start.
    Table().Set(0, P::Began, 0.0f, 0.0f);
    Step();
    Table().Set(0, P::Moved, 19.0f, 0.0f);
    Step();
    EXPECT_FALSE(Contains(Trace(), "DragBegin"));
    Table().Set(0, P::Moved, 21.0f, 0.0f);
    Step();
    EXPECT_TRUE(Contains(Trace(), "DragBegin (21,0)(0,0);")) << Trace();
    ME::Object::DestroyImmediate(Ref<ME::Object>(source->get_gameObject().Get()), false);

    // Without the swipe's template the set-up stops there with an error: what came before is made.
    defaults->swipe = nullptr;
    // Emptied so that the error found below can only come from the second set-up.
    m_Log.Clear();
    MakeConfigured([&](Ref<TableSource> s) { s->defaults = defaults; });
    made = ZavodeRereriva::get_DefaultGestures();
    EXPECT_TRUE(Contains(m_Log.Text(), "no template for swipe")) << m_Log.Text();
    // Shows the order of making: long press and two-finger drag come before the swipe, tap and the
    // finger sets after it. The tap's template is present and the tap is still null, so the set-up
    // really stops and does not merely skip the swipe.
    EXPECT_FALSE(made->longPress.IsNull());
    EXPECT_FALSE(made->twoFingerDrag.IsNull());
    EXPECT_TRUE(made->swipe.IsNull());
    EXPECT_TRUE(made->tap.IsNull());
    EXPECT_TRUE((*made->fingers)[0]->drag.IsNull());
    // An asset made here goes with the test.
    ME::Object::DestroyImmediate(Ref<ME::Object>(defaults.Get()), false);
}

// The name of the managed failure the call raises, or "" when it raises none.
std::string Raised(const std::function<void()>& call)
{
    // Only managed failures are turned into a name; another C++ exception passes through and fails
    // the test.
    try
    {
        call();
    }
    catch (const SR::ManagedException& exception)
    {
        return exception.GetException()->GetRuntimeClass()->name;
    }
    return "";
}

// A recognizer copy goes under the global node or the finger's node, named exactly as its
// template; a null template or a finger beyond the nodes is refused with the runtime's failures.
TEST_F(DefaultGestureTest, RecognizerCopiesGoUnderTheNodesNamedAsTheirTemplates)
{
    // Copies bind their scripts through the script manager, stopped however the test ends.
    struct Scripts
    {
        ::Object* manager = framework_test::StartScriptManagerFor({TapGestureRecognizer::StaticClass()});
        // Declared ahead of the test's references, this object is destroyed after them, so the
        // script manager is still running while they go away. The destructor also runs when an
        // ASSERT returns early.
        ~Scripts() { framework_test::StopScriptManager(manager); }
    } scripts;
    Ref<TableSource> source = MakeSource();
    Ref<TapGestureRecognizer> tap = AddScript<TapGestureRecognizer>(MakeGameObject("Double Tap"));
    tap->requiredTaps = 2;

    Ref<TapGestureRecognizer> global = source->AddRecognizer<TapGestureRecognizer>(tap);
    ASSERT_FALSE(global.IsNull());
    EXPECT_NE(global.Get(), tap.Get());
    // The very same name, with no suffix to mark it as a copy.
    EXPECT_EQ(global->get_gameObject()->get_name()->ToUTF8(), "Double Tap");
    EXPECT_EQ(global->get_transform()->get_parent()->get_name()->ToUTF8(), ZavodeRereriva::kGlobalNodeName);
    EXPECT_EQ(global->requiredTaps, 2) << "a copy keeps the template's settings";

    Ref<TapGestureRecognizer> own = source->AddRecognizerForFinger<TapGestureRecognizer>(ZavodeRereriva::GetFinger(3), tap);
    EXPECT_EQ(own->get_gameObject()->get_name()->ToUTF8(), "Double Tap");
    // The finger's index picks the node, so finger 3 leads to "Finger3".
    EXPECT_EQ(own->get_transform()->get_parent()->get_name()->ToUTF8(), "Finger3");

    EXPECT_EQ(Raised([&] { source->AddRecognizer<TapGestureRecognizer>(nullptr); }), "NullReferenceException");
    // Finger indexes count from 0, so the maximum itself is the first index without a node.
    Ref<Finger> beyond = Finger::New(source->get_MaxFingers());
    EXPECT_EQ(Raised([&] { source->AddRecognizerForFinger<TapGestureRecognizer>(beyond, tap); }),
              "IndexOutOfRangeException");
}

// The pick answers the component of the object the raycaster finds under the point: none for a
// miss, for an object without that component, or without a raycaster.
TEST_F(DefaultGestureTest, PickComponentAsksTheRaycasterForTheObjectUnderThePoint)
{
    framework_test::PhysicsWorld world;
    // This fixture has no physics world of its own, so one is installed here before the source,
    // the camera and the box are made.
    world.Install();
    Ref<TableSource> source = MakeSource();
    Ref<ME::GameObject> eye = MakeGameObject("Eye");
    eye->get_transform()->set_position(ME::Vector3{0.0f, 0.0f, -10.0f});
    Ref<ME::Camera> camera = SR::RefCast<ME::Camera>(eye->AddComponent(SR::TypeOf<ME::Camera>()));
    Ref<ME::GameObject> box = MakeGameObject("Box");
    Ref<ME::BoxCollider> collider = SR::RefCast<ME::BoxCollider>(box->AddComponent(SR::TypeOf<ME::BoxCollider>()));
    Step();
    // Taken after a step with the camera in place. The box at the origin is straight ahead of it,
    // so this is the pixel of the box's centre.
    const ME::Vector3 centre = camera->WorldToScreenPoint(ME::Vector3{0.0f, 0.0f, 0.0f});
    const double x = centre.x;
    const double y = centre.y;
    EXPECT_TRUE(source->PickComponent<ME::BoxCollider>(x, y).IsNull()) << "no raycaster";

    Ref<Kits::Gestures::ScreenRaycaster> raycaster = AddScript<Kits::Gestures::ScreenRaycaster>(MakeGameObject("Caster"));
    // The raycaster is given its camera explicitly; until it was assigned to the source, the same
    // point gave null and raised no error.
    raycaster->cameras = Kits::Gestures::ScreenRaycaster::CameraArray::New(1);
    (*raycaster->cameras)[0] = camera;
    source->raycaster = raycaster;
    Step();
    // The component found is the very one on the box. A camera does exist in the scene, but not on
    // the object that was hit, so asking for it gives null.
    EXPECT_EQ(source->PickComponent<ME::BoxCollider>(x, y).Get(), collider.Get());
    EXPECT_TRUE(source->PickComponent<ME::Camera>(x, y).IsNull()) << "an object without the component";
    EXPECT_TRUE(source->PickComponent<ME::BoxCollider>(x + 400.0, y).IsNull()) << "a miss";
    // The checks above are EXPECTs, which do not leave the test, so this line is reached after a
    // failed one too. An ASSERT in their place would skip it.
    world.Uninstall();
}

} // namespace
} // namespace classic_gesture_test
