/*
 * Raises gesture events by hand on the static ZavodeRereriva class and checks what the toolbox
 * scripts do with them, so no touch input is simulated. An event goes through the manager the
 * fixture creates, which picks the object under the screen point and hands the gesture to the
 * component on it; that component sends a message, which a logging script writes to one shared
 * string. The camera controls and the finger follower are tested on their own numbers and
 * positions instead. Screen points are projected from world points through the fixture's camera,
 * so a test that turns the camera must do so before it projects.
 */
#include "Kits/Gestures/Classic/Toolbox/ToolboxCameraControls.h"
#include "Kits/Gestures/Classic/Toolbox/ToolboxComponents.h"
#include "Kits/Gestures/Classic/Toolbox/ToolboxInputManager.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// The classic toolbox on the framework's headless engine: the event components raised through the
// input manager from the classic singleton's static events, the dragged object on its drag plane
// under a perspective main camera, and the two camera controls.
namespace classic_toolbox_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using namespace ClassicGestures;
using ME::Vector2;
using ME::Vector3;
using SR::Ref;

// One string shared by the logging script and the tests, made on first use. It outlives each test,
// so SetUp empties it and TakeTrace empties it again after every reading.
std::string& Trace()
{
    static std::string trace;
    return trace;
}

// Writes "<its object's name>:<message>;" for every toolbox message it receives.
class ToolboxMessageLog : public ME::MonoBehaviour
{
    MIREL_CLASS(ToolboxMessageLog, ME::MonoBehaviour, "ClassicToolboxTests", "ToolboxMessageLog")

    void OnTap() { Note("tap"); }
    void OnSwipe() { Note("swipe"); }
    void OnSwipeUp() { Note("up"); }
    void OnDragBegin() { Note("begin"); }
    void OnDragMove() { Note("move"); }
    void OnDragEnd() { Note("end"); }
    void OnFingerDown() { Note("down"); }
    // The tests never call these handlers themselves; they are reached by messages, and each one
    // is listed here beside its definition.
    MIREL_METHOD(OnTap)
    MIREL_METHOD(OnSwipe)
    MIREL_METHOD(OnSwipeUp)
    MIREL_METHOD(OnDragBegin)
    MIREL_METHOD(OnDragMove)
    MIREL_METHOD(OnDragEnd)
    MIREL_METHOD(OnFingerDown)

private:
    // The name is read when the message arrives, and the closing semicolon lets several messages
    // be compared as one string that also fixes their order, as in "Box:begin;Box:end;".
    void Note(const char* message) { Trace() += get_gameObject()->get_name()->ToUTF8() + ":" + message + ";"; }
};

// Counts the drag component's events.
class DragEventCount : public System::Object
{
    MIREL_CLASS(DragEventCount, System::Object, "ClassicToolboxTests", "DragEventCount")
    MIREL_FIELD(int32_t, ends) = 0;
    // The drag passed in is ignored; only the number of calls matters. It is bound as a delegate
    // to the drag's end event, which works apart from the messages.
    void OnEnd(Ref<ToolboxDrag>) { ++ends; }
    MIREL_METHOD(OnEnd)
};

// Handed to OpenAssemblies once for the suite, so both script classes are known before the first
// test adds or creates one. A new script class in this file needs its line here too.
void RegisterToolboxTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<ToolboxMessageLog>(image);
    SR::RegisterClass<DragEventCount>(image);
}

namespace
{
// A layer index, not a mask: the picking test shifts it into 1 << 9 = 512 before giving it to the
// manager.
constexpr int32_t kIgnoredLayer = 9;

class ClassicToolboxTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("ClassicToolboxTests.dll", &RegisterToolboxTestClasses); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The physics world goes in after the framework is up and before any object exists, so the
        // boxes and their colliders are made with it in place.
        m_World.Install(kIgnoredLayer, "Ignored");
        Trace().clear();
        Ref<ME::GameObject> eye = MakeGameObject("Eye");
        // The manager is given no camera by the test; the tag marks this one as the main camera.
        // It stands 10 units in front of the origin and, unrotated, looks along positive z.
        eye->set_tag(Ref<System::String>(System::String::New("MainCamera")));
        eye->get_transform()->set_position(Vector3{0.0f, 0.0f, -10.0f});
        m_Camera = SR::RefCast<ME::Camera>(eye->AddComponent(SR::TypeOf<ME::Camera>()));
        m_Manager = AddScript<ToolboxInputManager>(MakeGameObject("Manager"));
        // One frame passes with the manager in the scene before the test body begins to raise
        // events.
        Frame();
    }
    void TearDown() override
    {
        // The framework is torn down while the physics world is still installed, which is the same
        // order as in SetUp and not its reverse.
        FrameworkTest::TearDown();
        m_World.Uninstall();
    }

    // A unit box at the point, logging the messages it receives.
    Ref<ME::GameObject> MakeBox(const char* name, Vector3 at)
    {
        Ref<ME::GameObject> box = MakeGameObject(name);
        box->get_transform()->set_position(at);
        box->AddComponent(SR::TypeOf<ME::BoxCollider>());
        AddScript<ToolboxMessageLog>(box);
        return box;
    }
    // Gives the pixel at which a world point is seen, dropping the depth. The camera's present
    // position and rotation are used, so a result is out of date once the camera moves.
    Vector2 Screen(Vector3 world)
    {
        const Vector3 point = m_Camera->WorldToScreenPoint(world);
        return Vector2{point.x, point.y};
    }
    static std::string TakeTrace()
    {
        // A copy is needed because Trace returns a reference to the string cleared next. Each
        // expectation thus sees only the messages since the last reading.
        std::string trace = Trace();
        Trace().clear();
        return trace;
    }

    framework_test::PhysicsWorld m_World;
    Ref<ME::Camera> m_Camera;
    Ref<ToolboxInputManager> m_Manager;
};

TEST_F(ClassicToolboxTest, ATapComponentTakesOnlyItsTapCountAndSendsToItsTargetOrItsObject)
{
    // The raised arguments are the finger, the number of taps and the point. With two taps
    // required, the event (0, 1, on) is dropped and (3, 2, on) is taken.
    Ref<ME::GameObject> box = MakeBox("Box", Vector3{0.0f, 0.0f, 0.0f});
    Ref<ToolboxTap> tap = AddScript<ToolboxTap>(box);
    tap->requiredTaps = 2;
    Frame();
    const Vector2 on = Screen(Vector3{0.0f, 0.0f, 0.0f});
    ZavodeRereriva::RaiseOnFingerTap(0, 1, on);
    EXPECT_EQ(TakeTrace(), "") << "a single tap";
    // Still -1, so a refused tap leaves no finger behind; the accepted one below stores its
    // finger, 3.
    EXPECT_EQ(tap->FingerIndex, -1);
    ZavodeRereriva::RaiseOnFingerTap(3, 2, on);
    EXPECT_EQ(TakeTrace(), "Box:tap;");
    EXPECT_EQ(tap->FingerIndex, 3);

    // Missing the object, nothing; a target elsewhere receives it; disabled, nobody does.
    ZavodeRereriva::RaiseOnFingerTap(0, 2, Screen(Vector3{3.0f, 0.0f, 0.0f}));
    // The box reaches half a unit from its centre, so the point at x = 3 lies well beside it and
    // the pick finds nothing.
    EXPECT_EQ(TakeTrace(), "");
    Ref<ME::GameObject> other = MakeGameObject("Other");
    AddScript<ToolboxMessageLog>(other);
    // Both objects carry a log, so the trace shows that the target receives the message in place
    // of the tapped box and not in addition to it.
    tap->message->target = other;
    ZavodeRereriva::RaiseOnFingerTap(0, 2, on);
    EXPECT_EQ(TakeTrace(), "Other:tap;");
    tap->message->enabled = false;
    // Send tells its caller that nothing went out, while the component itself stays enabled.
    EXPECT_FALSE(tap->Send(tap->message));
    ZavodeRereriva::RaiseOnFingerTap(0, 2, on);
    EXPECT_EQ(TakeTrace(), "");

    // Not routed while the switch is off; finger downs still are.
    tap->message->enabled = true;
    // With the message enabled and the target cleared, a routed tap would write "Box:tap;" again.
    // Its absence below can therefore only come from the switch.
    tap->message->target = nullptr;
    AddScript<ToolboxFingerDown>(box);
    // The switch is changed while the manager is disabled, so the manager is enabled with the new
    // value already in place.
    m_Manager->set_enabled(false);
    m_Manager->routeTap = false;
    m_Manager->set_enabled(true);
    ZavodeRereriva::RaiseOnFingerTap(0, 2, on);
    ZavodeRereriva::RaiseOnFingerDown(0, on);
    EXPECT_EQ(TakeTrace(), "Box:down;");
}

TEST_F(ClassicToolboxTest, ASwipeNeedsAnEnabledDirectionAndItsLeastVelocity)
{
    Ref<ToolboxSwipe> swipe = AddScript<ToolboxSwipe>(MakeBox("Box", Vector3{0.0f, 0.0f, 0.0f}));
    // Up's own message is switched on, so an accepted upward swipe sends two messages, the general
    // one first and then the one for its direction. An accepted left swipe sends just the general
    // one here.
    swipe->swipeUpMessage->enabled = true;
    // The least velocity is inclusive: 100 passes against a minimum of 100 and 99 does not. No
    // direction at all, or a value such as 3 that is none of the single directions, is refused
    // even at 500. Switching off up does not touch left, as the last row shows.
    const struct
    {
        SwipeDirection direction;
        float velocity;
        bool upAllowed;
        bool accepted;
    } cases[] = {
        {SwipeDirection::Up, 100.0f, true, true},    {SwipeDirection::Up, 100.0f, false, false},
        {SwipeDirection::Up, 99.0f, true, false},    {SwipeDirection::None, 500.0f, true, false},
        {SwipeDirection(3), 500.0f, true, false},    {SwipeDirection::Left, 100.0f, false, true},
    };
    swipe->minVelocity = 100.0f;
    for (const auto& c : cases)
    {
        // Packs the row into one number for a failure report: direction value 3 at velocity 500
        // reads 3500.
        SCOPED_TRACE(static_cast<int>(c.direction) * 1000 + static_cast<int>(c.velocity));
        // The same component serves all rows, so the flag is set afresh each time.
        swipe->swipeUp = c.upAllowed;
        EXPECT_EQ(swipe->Raise(1, c.direction, Vector2{5.0f, 5.0f}, c.velocity), c.accepted);
        const std::string expected = !c.accepted ? "" : c.direction == SwipeDirection::Up ? "Box:swipe;Box:up;" : "Box:swipe;";
        EXPECT_EQ(TakeTrace(), expected);
    }
    // The lookup does not refuse what Raise refuses: a value matching no single direction falls
    // through to the message for down.
    EXPECT_EQ(swipe->GetDirectionMessage(SwipeDirection(3)).Get(), swipe->swipeDownMessage.Get());
}

TEST_F(ClassicToolboxTest, ADraggedObjectFollowsTheFingerExactlyOnTheCameraPlane)
{
    // A tilted camera makes its plane differ from the world's xy plane, so a drag that merely
    // moved the box along world x and y would fail. It is turned before any point is projected.
    m_Camera->get_transform()->set_rotation(ME::QuaternionEuler(10.0f, -15.0f, 0.0f));
    const Vector3 start{1.0f, 0.5f, 2.0f};
    Ref<ME::GameObject> box = MakeBox("Box", start);
    Ref<ToolboxDrag> drag = AddScript<ToolboxDrag>(box);
    // Begin and end messages go out without being switched on, but the test asks for the move
    // message explicitly so that each move appears in the trace.
    drag->moveMessage->enabled = true;
    Frame();
    const Vector3 forward = m_Camera->get_transform()->TransformGetForward();
    const Vector3 eye = m_Camera->get_transform()->get_position();
    // The distance along the viewing direction, not the straight distance to the camera. This is
    // the value that stays constant when a point slides on a plane parallel to the camera's.
    const float depth = ME::Vector3Dot(start - eye, forward);

    // From empty space onto the object: not a drag of it.
    ZavodeRereriva::RaiseOnFingerDragBegin(0, Screen(start), Screen(Vector3{-4.0f, -3.0f, 2.0f}));
    // The current point was on the box and the starting point was not, so the start decides which
    // object is dragged.
    EXPECT_FALSE(drag->get_Dragging());

    const Vector2 down = Screen(start);
    ZavodeRereriva::RaiseOnFingerDragBegin(1, down, down);
    // Asserted, since none of the moves below would mean anything without a drag under way.
    ASSERT_TRUE(drag->get_Dragging());
    // A second finger on the object already dragged is ignored.
    ZavodeRereriva::RaiseOnFingerDragBegin(2, down, down);
    EXPECT_EQ(drag->FingerIndex, 1);
    Vector2 finger = down;
    // The steps change direction and sign, and add up to (85, -5). An error that built up from
    // move to move would show at the later steps.
    for (const Vector2 step : {Vector2{40.0f, 10.0f}, Vector2{-15.0f, 30.0f}, Vector2{60.0f, -45.0f}})
    {
        finger = finger + step;
        ZavodeRereriva::RaiseOnFingerDragMove(1, finger, step);
        // Another finger's moves are not this drag's.
        ZavodeRereriva::RaiseOnFingerDragMove(2, finger + step, step);
        // Read after finger 2's event, whose point is one step further on. Had that event been
        // taken, the box would be shown a whole step away, far outside the hundredth of a pixel
        // allowed.
        const Vector3 at = box->get_transform()->get_position();
        const Vector2 shown = Screen(at);
        EXPECT_NEAR(shown.x, finger.x, 1e-2f);
        EXPECT_NEAR(shown.y, finger.y, 1e-2f);
        EXPECT_NEAR(ME::Vector3Dot(at - eye, forward), depth, 1e-4f) << "it keeps its distance from the camera plane";
    }
    ZavodeRereriva::RaiseOnFingerDragEnd(1, finger);
    EXPECT_FALSE(drag->get_Dragging());
    EXPECT_EQ(drag->FingerIndex, -1);
    // Three moves for three steps: the moves of finger 2 and its attempt to begin a drag left no
    // message.
    EXPECT_EQ(TakeTrace(), "Box:begin;Box:move;Box:move;Box:move;Box:end;");
    // Its handlers are gone: a new finger's moves no longer move it.
    const Vector3 rest = box->get_transform()->get_position();
    ZavodeRereriva::RaiseOnFingerDragMove(1, finger + Vector2{50.0f, 0.0f}, Vector2{50.0f, 0.0f});
    EXPECT_NEAR(box->get_transform()->get_position().x, rest.x, 1e-6f);
}

TEST_F(ClassicToolboxTest, OnTheColliderPlaneAPointStandsAboveTheSurfaceAndAComponentNeedsACollider)
{
    Ref<ME::GameObject> ground = MakeGameObject("Ground");
    ground->get_transform()->set_position(Vector3{0.0f, -1.0f, 5.0f});
    Ref<ME::BoxCollider> floor = SR::RefCast<ME::BoxCollider>(ground->AddComponent(SR::TypeOf<ME::BoxCollider>()));
    // Centred at y = -1 and 0.2 high, the floor has its top at -0.9. With the offset of 0.5 the
    // projected point must come out at -0.4.
    floor->set_size(Vector3{4.0f, 0.2f, 4.0f});
    m_Manager->dragPlaneType = DragPlaneType::UseCollider;
    m_Manager->dragPlaneCollider = floor;
    m_Manager->dragPlaneOffset = 0.5f;
    Vector3 point{};
    // The ray from the eye at (0, 0, -10) is at about y = -0.78 when it passes the floor's front
    // edge at z = 3. It therefore clears the front side and lands on the top.
    ASSERT_TRUE(m_Manager->ProjectScreenPointOnDragPlane(Vector3{}, Screen(Vector3{0.5f, -0.9f, 5.0f}), point));
    EXPECT_NEAR(point.y, -0.4f, 1e-3f) << "half a unit above the surface";

    Ref<ME::GameObject> loose = MakeGameObject("Loose");
    Ref<ToolboxTap> tap = AddScript<ToolboxTap>(loose);
    Frame();
    // Without a collider no pick could find the object, so the component has switched itself off
    // by the end of its first frame.
    EXPECT_FALSE(tap->get_enabled());
    const std::string log = TakeLog();
    const size_t at = log.find(ToolboxComponent::kNoColliderError);
    // Has to stop the test here: with npos, the substr below would start far past the end of the
    // log and throw. The 5 is the length of "Loose".
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.substr(at - 5, 5), "Loose") << "the error names the object";
}

TEST_F(ClassicToolboxTest, AFollowerJumpsToEveryNewFingerAtItsDepth)
{
    Ref<ME::GameObject> follower = MakeGameObject("Follower");
    follower->get_transform()->set_position(Vector3{0.0f, 0.0f, 4.0f});
    // The follower has no collider and the finger lands away from it, so no pick of the object is
    // involved.
    AddScript<FollowFingerDown>(follower);
    Frame();
    // The pixel is taken from a point at z = 4, the follower's own depth. Projected back at that
    // depth it must give the same point.
    ZavodeRereriva::RaiseOnFingerDown(0, Screen(Vector3{2.0f, 1.0f, 4.0f}));
    const Vector3 at = follower->get_transform()->get_position();
    EXPECT_NEAR(at.x, 2.0f, 1e-3f);
    EXPECT_NEAR(at.y, 1.0f, 1e-3f);
    EXPECT_NEAR(at.z, 4.0f, 1e-3f);
}

TEST_F(ClassicToolboxTest, DisablingADragMidwayEndsIt)
{
    Ref<ToolboxDrag> drag = AddScript<ToolboxDrag>(MakeBox("Box", Vector3{0.0f, 0.0f, 0.0f}));
    Frame();
    Ref<DragEventCount> count = SR::New<DragEventCount>();
    drag->add_OnDragEnd(ToolboxDrag::Handler::Bind<&DragEventCount::OnEnd>(count));
    // Called directly, without the manager or a pick, so the result of BeginDrag itself can be
    // read. A refused second call leaves the first finger in charge.
    EXPECT_TRUE(drag->BeginDrag(0, Vector2{1.0f, 1.0f}));
    EXPECT_FALSE(drag->BeginDrag(1, Vector2{2.0f, 2.0f})) << "already dragging";
    EXPECT_EQ(drag->FingerIndex, 0);
    // Nobody lifts a finger here, so the end event and the end message can come only from the
    // disabling. Each must come exactly once.
    drag->set_enabled(false);
    EXPECT_FALSE(drag->get_Dragging());
    EXPECT_EQ(count->ends, 1);
    EXPECT_EQ(TakeTrace(), "Box:begin;Box:end;");
}

TEST_F(ClassicToolboxTest, AnObjectOnAnIgnoredLayerIsNeverPickedAndTheOneBehindIs)
{
    Ref<ME::GameObject> front = MakeBox("Front", Vector3{0.0f, 0.0f, 0.0f});
    Ref<ME::GameObject> back = MakeBox("Back", Vector3{0.0f, 0.0f, 5.0f});
    const Vector2 on = Screen(Vector3{0.0f, 0.0f, 0.0f});
    // Both boxes lie on the line through the middle of the view, and the nearer one wins until its
    // layer is ignored.
    EXPECT_EQ(m_Manager->PickObject(on).Get(), front.Get());
    front->set_layer(kIgnoredLayer);
    // Takes effect at the very next pick, with no frame in between.
    m_Manager->ignoreLayers.m_Mask = 1 << kIgnoredLayer;
    EXPECT_EQ(m_Manager->PickObject(on).Get(), back.Get());
}

TEST_F(ClassicToolboxTest, TheOrbitTurnsZoomsAndPansFromTheGlobalEvents)
{
    Ref<ME::GameObject> pivot = MakeGameObject("Pivot");
    Ref<ME::GameObject> rig = MakeGameObject("Rig");
    // Kept inactive while the target and the panning switch are set, so the component is first
    // enabled with both in place.
    rig->SetActive(false);
    Ref<ToolboxDragOrbit> orbit = AddScript<ToolboxDragOrbit>(rig);
    orbit->target = pivot->get_transform();
    orbit->allowPanning = true;
    rig->SetActive(true);
    // Past the quarter second in which a drag counts as following a pan (none yet).
    Frames(20);
    EXPECT_FLOAT_EQ(orbit->get_IdealDistance(), 10.0f);

    ZavodeRereriva::RaiseOnDragMove(Vector2{0.0f, 0.0f}, Vector2{10.0f, 0.0f});
    // Input moves the ideal yaw at once; the actual yaw follows over the next frames.
    EXPECT_NEAR(orbit->get_IdealYaw(), 16.0f, 1e-4f);
    // Read before the frame that changes it. Each frame covers the fraction 4 * deltaTime of what
    // remains: from yaw 0 towards 16, a frame of 0.02 s would turn by 1.28 degrees.
    const float yaw = orbit->get_Yaw();
    Frame();
    EXPECT_NEAR(orbit->get_Yaw(), yaw + (16.0f - yaw) * 4.0f * ME::Time::get_deltaTime(), 1e-3f);

    // Pitch input stops at the limits.
    ZavodeRereriva::RaiseOnDragMove(Vector2{}, Vector2{0.0f, -1000.0f});
    // Dragging down raises the pitch and dragging up lowers it, and either way the ideal value
    // itself is held at its limit, so no excess has to be dragged back first.
    EXPECT_FLOAT_EQ(orbit->get_IdealPitch(), 80.0f);
    ZavodeRereriva::RaiseOnDragMove(Vector2{}, Vector2{0.0f, 1000.0f});
    EXPECT_FLOAT_EQ(orbit->get_IdealPitch(), -20.0f);

    // Pinching out comes closer by twice the delta, never nearer than the least distance.
    ZavodeRereriva::RaiseOnPinchMove(Vector2{}, Vector2{}, 3.0f);
    // 10 - 2 * 3 = 4. The second pinch would give 4 - 6 = -2 and is held at 1.
    EXPECT_FLOAT_EQ(orbit->get_IdealDistance(), 4.0f);
    ZavodeRereriva::RaiseOnPinchMove(Vector2{}, Vector2{}, 3.0f);
    EXPECT_FLOAT_EQ(orbit->get_IdealDistance(), 1.0f);

    // A one-finger drag right after a pan does not orbit.
    ZavodeRereriva::RaiseOnTwoFingerDragMove(Vector2{}, Vector2{10.0f, 0.0f});
    EXPECT_NE(orbit->get_IdealPanOffset().x, 0.0f);
    const float idealYaw = orbit->get_IdealYaw();
    // No frame runs between the pan and this drag, so it falls within the quarter second in which
    // drags are ignored.
    ZavodeRereriva::RaiseOnDragMove(Vector2{}, Vector2{10.0f, 0.0f});
    EXPECT_FLOAT_EQ(orbit->get_IdealYaw(), idealYaw);

    // Without smoothing the camera stands at once at the distance from the target, looking at it.
    orbit->smoothMotion = false;
    orbit->smoothPanning = false;
    // Takes back the pan made above; otherwise the rig would circle a point beside the pivot and
    // its distance from the origin would not be 1.
    orbit->ResetPanning();
    orbit->Apply();
    const Vector3 at = rig->get_transform()->get_position();
    // The pivot stands at the origin, so the length of the rig's position is its distance, 1 after
    // the last pinch.
    EXPECT_NEAR(std::sqrt(ME::Vector3Dot(at, at)), 1.0f, 1e-4f);
}

TEST_F(ClassicToolboxTest, ThePinchZoomNarrowsTheViewOrSlidesTheCameraWithinItsLimits)
{
    Ref<ME::GameObject> holder = MakeGameObject("Zoom");
    holder->get_transform()->set_position(Vector3{0.0f, 1.0f, -5.0f});
    Ref<ME::Camera> camera = SR::RefCast<ME::Camera>(holder->AddComponent(SR::TypeOf<ME::Camera>()));
    // Set before the zoom component's first frame: the zoom amount is taken off this angle.
    camera->set_fieldOfView(60.0f);
    Ref<ToolboxPinchZoom> zoom = AddScript<ToolboxPinchZoom>(holder);
    Frame();
    zoom->zoomMethod = ZoomMethod::FieldOfView;
    // 60 - 50 leaves 10 degrees. 60 - 70 would be negative, so the angle stops at 0.1 instead.
    const struct
    {
        float maxZoom;
        float fov;
    } cases[] = {{50.0f, 10.0f}, {70.0f, 0.1f}};
    for (const auto& c : cases)
    {
        zoom->maxZoomAmount = c.maxZoom;
        // Far larger than either limit, so the amount is held at the row's maximum whatever the
        // first row left behind.
        ZavodeRereriva::RaiseOnPinchMove(Vector2{}, Vector2{}, 1000.0f);
        EXPECT_NEAR(camera->get_fieldOfView(), c.fov, 1e-4f) << c.maxZoom;
    }
    zoom->zoomMethod = ZoomMethod::Position;
    // The amount is shared by both methods and is still high from the rows above, so it goes back
    // to zero first. Zero is also its lower limit, as the negative pinch shows.
    zoom->set_ZoomAmount(0.0f);
    ZavodeRereriva::RaiseOnPinchMove(Vector2{}, Vector2{}, -2.0f);
    EXPECT_FLOAT_EQ(zoom->get_ZoomAmount(), 0.0f);
    ZavodeRereriva::RaiseOnPinchMove(Vector2{}, Vector2{}, 2.0f);
    const Vector3 at = holder->get_transform()->get_position();
    // A pinch of 2 slides the camera 3 units along its own viewing direction, from z = -5 to -2,
    // and leaves its height alone.
    EXPECT_NEAR(at.z, -2.0f, 1e-4f);
    EXPECT_NEAR(at.y, 1.0f, 1e-4f);
}
} // namespace
} // namespace classic_toolbox_test
