/*
 * Runs the toolbox components in two ways: many tests call handlers such as OnDrag with hand-made
 * gestures, while the drag-to-move tests put a finger on screen and let recognizer, raycaster and
 * component do the rest. Handlers often just store a wish, such as an ideal angle or position,
 * that the component applies during the next Step(), so transforms are mostly read after one.
 * Several tests set a smoothing speed to 0, which makes the ideal value arrive at once and allows
 * exact numbers. Rigs whose start-up matters are built while inactive and switched on when
 * complete.
 */
#include "Kits/Gestures/DragRecognizer.h"
#include "Kits/Gestures/FingerEventDetectors.h"
#include "Kits/Gestures/ScreenRaycaster.h"
#include "Kits/Gestures/Toolbox/ToolboxCameraViews.h"
#include "Kits/Gestures/Toolbox/ToolboxManipulation.h"
#include "Kits/Gestures/Toolbox/ToolboxOrbit.h"
#include "Kits/Gestures/Toolbox/ToolboxPanZoom.h"
#include "Kits/Gestures/Toolbox/ToolboxPinch.h"
#include "Kits/Gestures/Toolbox/ToolboxQuickSetup.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "Tests/Kits/Gestures/Global/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The global toolbox on the framework's headless engine: the camera views, orbit, pan and zoom
// from the messages their recognizers send, the object manipulation under a finger dragged over a
// perspective main camera's scene, and the quick set-up.
namespace toolbox_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using namespace Kits::Gestures;
using gesture_test::Table;
using ME::Vector2;
using ME::Vector3;

// The shortest turn from one angle to another, in -180..180.
float ToolboxMathDelta(float from, float to)
{
    // fmod keeps the sign of its first operand, so a negative rest is lifted into 0..360 first:
    // from 350 to 10 it gives -340, which becomes 20.
    float delta = std::fmod(to - from, 360.0f);
    if (delta < 0.0f)
        delta += 360.0f;
    // Anything over half a turn is shorter the other way: 270 becomes -90. Exactly half a turn
    // stays +180.
    return delta > 180.0f ? delta - 360.0f : delta;
}

// Provides the physics world, the singleton and a main camera at z = -10 that looks along +z at
// objects near the origin.
class ToolboxTest : public gesture_test::GestureTest
{
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        // A tag manager comes with a named layer, for the main camera's tag.
        m_World.Install(9, "Spare");
        MakeSingleton();
        Ref<ME::GameObject> eye = MakeGameObject("Eye");
        // The tag is what makes this the main camera, which components find without being given a
        // reference.
        eye->set_tag(Ref<System::String>(System::String::New("MainCamera")));
        eye->get_transform()->set_position(Vector3{0.0f, 0.0f, -10.0f});
        m_Camera = SR::RefCast<ME::Camera>(eye->AddComponent(SR::TypeOf<ME::Camera>()));
    }
    void TearDown() override
    {
        // The physics world is removed last, so it is still there while the base fixture takes
        // itself down.
        GestureTest::TearDown();
        m_World.Uninstall();
    }
    // A drag recognizer that picks objects through the main camera.
    Ref<DragRecognizer> MakeDragInput()
    {
        Ref<ME::GameObject> holder = MakeGameObject("Input");
        Ref<ScreenRaycaster> raycaster = AddScript<ScreenRaycaster>(holder);
        raycaster->cameras = ScreenRaycaster::CameraArray::New(1);
        (*raycaster->cameras)[0] = m_Camera;
        Ref<DragRecognizer> drag = AddScript<DragRecognizer>(holder);
        drag->raycaster = raycaster;
        // The first frame starts the recognizer and fills its pool, from which tests then read
        // gestures.
        Step();
        return drag;
    }
    Vector2 Screen(Vector3 world)
    {
        // Drops the depth. Going through the camera keeps a finger on its object even after the
        // camera has moved or turned.
        const Vector3 point = m_Camera->WorldToScreenPoint(world);
        return Vector2{point.x, point.y};
    }
    // A drag gesture in progress that moved by the delta since its last update.
    static Ref<DragGesture> Moving(Vector2 delta, GestureRecognitionState state = GestureRecognitionState::InProgress)
    {
        // No recognizer or finger stands behind this gesture; it carries a state and a delta,
        // which the handlers under test read.
        Ref<DragGesture> gesture = SR::New<DragGesture>();
        gesture->set_State(state);
        gesture->deltaMove = delta;
        return gesture;
    }

    framework_test::PhysicsWorld m_World;
    Ref<ME::Camera> m_Camera;
};

TEST_F(ToolboxTest, TheDragViewTurnsAtEightDegreesPerPixelAndItsPitchStopsAtItsLimit)
{
    Ref<ME::GameObject> view = MakeGameObject("View");
    AddScript<DragRecognizer>(view);
    Ref<ToolboxDragView> dragView = AddScript<ToolboxDragView>(view);
    // Reaching the target velocity within the frame shows the target itself.
    dragView->dragAcceleration = 1e6f;
    Step();
    // The starting yaw is kept because the turn is checked as a difference, which also holds when
    // the angle wraps below 0.
    const float yaw = view->get_transform()->get_localEulerAngles().y;
    dragView->OnDrag(Moving(Vector2{10.0f, 0.0f}));
    Step();
    EXPECT_FLOAT_EQ(dragView->get_AngularVelocity().x, 80.0f);
    // 10 pixels at 8 degrees each make 80 degrees per second. One frame of 1/32 s turns the view
    // by 2.5 degrees, against the drag.
    EXPECT_NEAR(ToolboxMathDelta(yaw, view->get_transform()->get_localEulerAngles().y), -80.0f * float(kShortFrame), 1e-3f);

    // 100 pixels ask for 800 degrees per second, 25 in a frame, so five frames would go far past
    // 60 if the pitch were not limited.
    dragView->OnDrag(Moving(Vector2{0.0f, 100.0f}));
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_NEAR(ToolboxDragView::NormalizePitch(view->get_transform()->get_localEulerAngles().x), 60.0f, 1e-3f);
    // Euler angles are read in 0..360, where looking slightly the other way shows as 350. The
    // pitch has to be brought back to -10 before it can be compared with a limit.
    EXPECT_FLOAT_EQ(ToolboxDragView::NormalizePitch(350.0f), -10.0f);

    // Released, it keeps turning as it slows, and does not go back by itself.
    dragView->OnDrag(Moving(Vector2{}, GestureRecognitionState::Ended));
    EXPECT_FALSE(dragView->get_IsDragging());
    const float before = dragView->get_AngularVelocity().y;
    Step();
    EXPECT_LT(std::fabs(dragView->get_AngularVelocity().y), std::fabs(before));
    // Slower but not yet at rest: the release lets the speed run down over several frames.
    EXPECT_GT(std::fabs(dragView->get_AngularVelocity().y), 0.0f);
}

TEST_F(ToolboxTest, WithoutUserInputTheDragViewEasesToItsIdealRotation)
{
    Ref<ME::GameObject> view = MakeGameObject("View");
    AddScript<DragRecognizer>(view);
    Ref<ToolboxDragView> dragView = AddScript<ToolboxDragView>(view);
    // The drag below is still tracked, as IsDragging shows, but it must not turn the view.
    dragView->allowUserInput = false;
    dragView->idealRotationSmoothingSpeed = 0.0f;
    Step();
    dragView->LookAt(Vector3{10.0f, 0.0f, 0.0f});
    dragView->OnDrag(Moving(Vector2{50.0f, 0.0f}));
    Step();
    EXPECT_TRUE(dragView->get_IsDragging());
    // From the origin a point on the +x axis lies at a yaw of 90. The 50-pixel drag would have
    // added its own turn if it had counted.
    EXPECT_NEAR(view->get_transform()->get_localEulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(ToolboxTest, ATapTurnsTheViewTowardWhatItHitsAndATapOnTheSkyChangesNothing)
{
    Ref<ME::GameObject> box = MakeGameObject("Box");
    box->get_transform()->set_position(Vector3{3.0f, 0.0f, 0.0f});
    box->AddComponent(SR::TypeOf<ME::BoxCollider>());
    Ref<ME::GameObject> view = m_Camera->get_gameObject();
    AddScript<DragRecognizer>(view);
    AddScript<TapRecognizer>(view);
    Ref<ToolboxDragView> dragView = AddScript<ToolboxDragView>(view);
    dragView->idealRotationSmoothingSpeed = 0.0f;
    Ref<ToolboxLookAtTap> lookAt = AddScript<ToolboxLookAtTap>(view);
    Step();
    Ref<TapGesture> tap = SR::New<TapGesture>();
    // Near the corner of the screen, where the ray passes the box by.
    tap->position = Vector2{5.0f, 5.0f};
    lookAt->OnTap(tap);
    Step();
    EXPECT_NEAR(view->get_transform()->TransformGetEulerAngles().y, 0.0f, 1e-3f) << "the sky";
    // The gesture is reused with a new position, so the hit is the one difference between the two
    // taps.
    tap->position = Screen(Vector3{3.0f, 0.0f, 0.0f});
    lookAt->OnTap(tap);
    Step();
    const Vector3 forward = view->get_transform()->TransformGetForward();
    // The ray through the box's centre enters the near face at about (2.85, 0, -0.5), a ratio of
    // 2.85 / 9.5 = 0.3. The tolerance of 0.02 leaves room for that beside 3 / 9.5.
    EXPECT_NEAR(forward.x / forward.z, 3.0f / 9.5f, 2e-2f) << "toward the near face of the box";
    EXPECT_NEAR(forward.y, 0.0f, 1e-3f);
}

// A box that a rigid body moves, dragged by a finger from its middle.
class DragToMoveTest : public ToolboxTest
{
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        m_Input = MakeDragInput();
        m_Box = MakeGameObject("Box");
        m_Box->AddComponent(SR::TypeOf<ME::BoxCollider>());
        m_Body = SR::RefCast<ME::Rigidbody>(m_Box->AddComponent(SR::TypeOf<ME::Rigidbody>()));
        m_Mover = AddScript<ToolboxDragToMove>(m_Box);
        // Lets the new components start before a finger arrives.
        Step();
    }
    // The finger down on the box and past the drag's tolerance.
    void StartDrag()
    {
        const Vector2 on = Screen(m_Box->get_transform()->get_position());
        m_Finger = on;
        Table().Down(0, on.x, on.y);
        Step();
        // 10 pixels are past the drag's tolerance, which lies between 4 and 6, so this one move
        // starts the drag.
        MoveFinger(Vector2{10.0f, 0.0f});
    }
    void MoveFinger(Vector2 by)
    {
        // The position is accumulated here because a slot takes absolute coordinates while the
        // tests think in moves.
        m_Finger = m_Finger + by;
        Table().Down(0, m_Finger.x, m_Finger.y);
        Step();
    }
    // The switches the body had before the drag, and no speed left over from it. Call this right
    // after the release: gravity is on again, and a later physics step may add speed.
    void ExpectOwnSwitches()
    {
        EXPECT_FALSE(m_Body->get_isKinematic());
        EXPECT_TRUE(m_Body->get_useGravity());
        const Vector3 velocity = m_Body->get_velocity();
        EXPECT_EQ(velocity.x, 0.0f);
        EXPECT_EQ(velocity.y, 0.0f);
        EXPECT_EQ(velocity.z, 0.0f);
    }

    Ref<DragRecognizer> m_Input;
    Ref<ME::GameObject> m_Box;
    Ref<ME::Rigidbody> m_Body;
    Ref<ToolboxDragToMove> m_Mover;
    Vector2 m_Finger{};
};

TEST_F(DragToMoveTest, ADraggedBodyIsKinematicAndGetsItsSwitchesBackWithNoVelocityOnRelease)
{
    StartDrag();
    // An assertion, since the checks after the release would also pass for a drag that never
    // began.
    ASSERT_TRUE(m_Mover->get_Dragging());
    EXPECT_TRUE(m_Body->get_isKinematic());
    EXPECT_FALSE(m_Body->get_useGravity());
    Table().Up(0);
    Step();
    EXPECT_FALSE(m_Mover->get_Dragging());
    ExpectOwnSwitches();
}

TEST_F(DragToMoveTest, WithoutABodyTheObjectFollowsTheFingerAtItsDistanceAlongTheView)
{
    // Without a rigid body the mover has to place the transform itself, which is the path tested
    // here.
    ME::Object::DestroyImmediate(Ref<ME::Object>(m_Body.Get()), false);
    // A turned camera makes the view axis differ from the world's z axis, so keeping z constant
    // would not pass for keeping the distance.
    m_Camera->get_transform()->set_rotation(ME::QuaternionEuler(5.0f, -10.0f, 0.0f));
    m_Box->get_transform()->set_position(Vector3{1.0f, 0.5f, 2.0f});
    Step();
    const Vector3 eye = m_Camera->get_transform()->get_position();
    const Vector3 forward = m_Camera->get_transform()->TransformGetForward();
    // The distance along the view axis and not the straight distance to the eye, which would
    // change as the box moves sideways.
    const float depth = ME::Vector3Dot(m_Box->get_transform()->get_position() - eye, forward);
    StartDrag();
    // The travel that started the drag is not a move of it.
    const Vector2 offset = Screen(m_Box->get_transform()->get_position()) - m_Finger;
    // After the start the box is shown about 10 pixels to the left of the finger. It must keep
    // that gap through every move, without jumping to the finger.
    for (int i = 0; i < 4; ++i)
    {
        MoveFinger(Vector2{12.0f, -7.0f});
        const Vector3 at = m_Box->get_transform()->get_position();
        const Vector2 shown = Screen(at);
        EXPECT_NEAR(shown.x, m_Finger.x + offset.x, 0.05f);
        EXPECT_NEAR(shown.y, m_Finger.y + offset.y, 0.05f);
        EXPECT_NEAR(ME::Vector3Dot(at - eye, forward), depth, 1e-3f);
    }
    Table().Up(0);
    Step();
    EXPECT_FALSE(m_Mover->get_Dragging());
}

TEST_F(DragToMoveTest, ABodyGetsItsSwitchesBackWhenTheComponentGoesMidDrag)
{
    // Disabling goes first, because the second pass destroys the mover and leaves nothing to test
    // after it.
    for (const bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy);
        StartDrag();
        ASSERT_TRUE(m_Body->get_isKinematic());
        if (destroy)
            ME::Object::DestroyImmediate(Ref<ME::Object>(m_Mover.Get()), false);
        else
            m_Mover->set_enabled(false);
        // No Step in between: the switches have to come back within the disabling or destroying
        // call itself.
        ExpectOwnSwitches();
        Table().Up(0);
        Step();
        // One frame ends the drag, the next returns its gesture to the pool, so the second pass
        // can start a new one.
        Step();
        if (!destroy)
        {
            m_Mover->set_enabled(true);
            // The drag that was cut off must not resume when the component comes back.
            EXPECT_FALSE(m_Mover->get_Dragging());
        }
    }
}

TEST_F(DragToMoveTest, TheToolboxAllocatesNothingInAWarmFrameWhileAFingerDrags)
{
    Ref<ME::GameObject> viewObject = MakeGameObject("View");
    AddScript<DragRecognizer>(viewObject);
    Ref<ToolboxDragView> view = AddScript<ToolboxDragView>(viewObject);
    Ref<ToolboxOrbit> orbit = AddScript<ToolboxOrbit>(MakeGameObject("Orbit"));
    orbit->target = m_Box->get_transform();
    // With panning off a two-finger drag does nothing, and the count would then miss the work of
    // the pan.
    orbit->allowPanning = true;
    Ref<ME::GameObject> panObject = MakeGameObject("Pan");
    AddScript<DragRecognizer>(panObject);
    Ref<ToolboxPan> pan = AddScript<ToolboxPan>(panObject);
    Ref<ToolboxPinchToScale> scale = AddScript<ToolboxPinchToScale>(m_Box);
    Step();
    StartDrag();
    Ref<DragGesture> gesture = m_Input->get_Gestures()->get_Item(0);
    // The handlers get a gesture that is really under way, so the frames measured below do their
    // full work.
    ASSERT_EQ(gesture->get_ContinuousPhase(), ContinuousGesturePhase::Updated);
    // The methods are called directly instead of through Step(), so the count covers the toolbox
    // and not the engine or the recognizers around it.
    auto frame = [&] {
        view->OnDrag(gesture);
        view->Update();
        orbit->OnDrag(gesture);
        orbit->OnTwoFingerDrag(gesture);
        orbit->Apply();
        pan->OnDrag(gesture);
        pan->Update();
        m_Mover->HandleDrag(gesture);
        m_Mover->FixedUpdate();
        scale->Update();
    };
    // A first frame outside the count may allocate what is made once and kept; the ten after it
    // may not allocate at all.
    frame();
    const int64_t before = SR::RuntimeApiGetThreadAllocationCount();
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(SR::RuntimeApiGetThreadAllocationCount() - before, 0);
}

TEST_F(ToolboxTest, TheOrbitAddsOnlyTheRecognizersItLacksAndTurnsByItsSensitivity)
{
    Ref<ME::GameObject> pivot = MakeGameObject("Pivot");
    Ref<ME::GameObject> rig = MakeGameObject("Rig");
    // While the rig is inactive the orbit does not start, so its target and the rig's own drag
    // recognizer are in place when it looks for what is missing.
    rig->SetActive(false);
    Ref<DragRecognizer> own = AddScript<DragRecognizer>(rig);
    Ref<ToolboxOrbit> orbit = AddScript<ToolboxOrbit>(rig);
    orbit->target = pivot->get_transform();
    rig->SetActive(true);
    Step();
    Ref<System::TypeArrayOf<GestureRecognizer>> recognizers = rig->GetComponents<GestureRecognizer>();
    ASSERT_EQ(recognizers->GetLength(), 3) << "its own drag, then a pinch and a two-finger drag";
    EXPECT_EQ((*recognizers)[0].Get(), static_cast<GestureRecognizer*>(own.Get()));
    // The order counts: added recognizers come after the one that was there, so the indexes
    // identify them.
    EXPECT_TRUE(IsPinchRecognizer((*recognizers)[1]));
    EXPECT_EQ((*recognizers)[2]->eventMessageName->ToUTF8(), ToolboxOrbit::kTwoFingerDragMessage);

    orbit->OnDrag(Moving(Vector2{0.0f, 10.0f}));
    // 10 pixels give 16 degrees, 1.6 for each, and an upward drag lowers the pitch.
    EXPECT_NEAR(orbit->get_IdealPitch(), -16.0f, 1e-4f);
    orbit->OnDrag(Moving(Vector2{0.0f, 1000.0f}));
    // 1000 pixels would ask for another 1600 degrees, but the pitch stops at its limit of -20.
    EXPECT_FLOAT_EQ(orbit->get_IdealPitch(), -20.0f);
    orbit->clampYawAngle = true;
    orbit->set_IdealYaw(400.0f);
    // With clamping on, a whole turn is taken off: 400 - 360 = 40. With it off, 1000 is kept as
    // given.
    EXPECT_FLOAT_EQ(orbit->get_IdealYaw(), 40.0f);
    orbit->clampYawAngle = false;
    orbit->set_IdealYaw(1000.0f);
    EXPECT_FLOAT_EQ(orbit->get_IdealYaw(), 1000.0f);

    // A pan blocks orbiting for a quarter second; with panning off it does nothing.
    orbit->OnTwoFingerDrag(Moving(Vector2{10.0f, 0.0f}));
    EXPECT_FLOAT_EQ(orbit->get_IdealPanOffset().x, 0.0f);
    orbit->allowPanning = true;
    orbit->OnTwoFingerDrag(Moving(Vector2{10.0f, 0.0f}));
    EXPECT_LT(orbit->get_IdealPanOffset().x, 0.0f) << "a drag to the right pans to the left";
    const float yaw = orbit->get_IdealYaw();
    // Directly after the pan, so this one-finger drag is ignored and the yaw stays.
    orbit->OnDrag(Moving(Vector2{10.0f, 0.0f}));
    EXPECT_FLOAT_EQ(orbit->get_IdealYaw(), yaw);
    Step(0.25);
    // Together 0.3125 s, which is past the quarter second of blocking, so the same drag counts
    // again and adds its 16 degrees.
    Step(0.0625);
    orbit->OnDrag(Moving(Vector2{10.0f, 0.0f}));
    EXPECT_NEAR(orbit->get_IdealYaw(), yaw + 16.0f, 1e-3f);
}

TEST_F(ToolboxTest, AnOrbitStartingBeyondItsDistanceEasesIn)
{
    Ref<ME::GameObject> pivot = MakeGameObject("Pivot");
    Ref<ME::GameObject> rig = MakeGameObject("Rig");
    rig->SetActive(false);
    Ref<ToolboxOrbit> orbit = AddScript<ToolboxOrbit>(rig);
    orbit->target = pivot->get_transform();
    orbit->initialDistance = 30.0f;
    rig->SetActive(true);
    Step();
    // The ideal distance is held to the limit of 20 while the real one sets out from 30. After one
    // frame it lies strictly between them, so it neither jumped nor stood still.
    EXPECT_FLOAT_EQ(orbit->get_IdealDistance(), 20.0f);
    EXPECT_GT(orbit->get_Distance(), 20.0f);
    EXPECT_LT(orbit->get_Distance(), 30.0f);
}

TEST_F(ToolboxTest, ThePanMovesAgainstTheFingerWithinItsAreaAndTheZoomClampsItsAmount)
{
    Ref<ME::GameObject> area = MakeGameObject("Area");
    // With a size of 10 the area spans -5..5 in x and 0..10 in y, and the rig starts at its
    // middle.
    area->get_transform()->set_position(Vector3{0.0f, 5.0f, 0.0f});
    Ref<ME::BoxCollider> box = SR::RefCast<ME::BoxCollider>(area->AddComponent(SR::TypeOf<ME::BoxCollider>()));
    box->set_size(Vector3{10.0f, 10.0f, 10.0f});
    Ref<ME::GameObject> rig = MakeGameObject("Rig");
    rig->get_transform()->set_position(Vector3{0.0f, 5.0f, 0.0f});
    AddScript<DragRecognizer>(rig);
    Ref<ToolboxPan> pan = AddScript<ToolboxPan>(rig);
    pan->smoothSpeed = 0.0f;
    Step();
    pan->OnDrag(Moving(Vector2{2.0f, 0.0f}));
    Step();
    EXPECT_NEAR(rig->get_transform()->get_position().x, -2.0f, 1e-4f) << "the scene follows the finger";
    pan->moveArea = box;
    // The gesture stays in progress with its delta of 2, so every Step moves on without a new
    // message: from -2 to -4, then no further than the edge at -5.
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_NEAR(pan->get_IdealPosition().x, -5.0f, 1e-4f);
    // Ends the drag, or the pan would go on moving during the Step that the zoom needs below.
    pan->OnDrag(Moving(Vector2{}, GestureRecognitionState::Ended));

    Ref<ME::GameObject> lens = MakeGameObject("Lens");
    Ref<ME::Camera> camera = SR::RefCast<ME::Camera>(lens->AddComponent(SR::TypeOf<ME::Camera>()));
    ASSERT_FALSE(AddPinchRecognizer(lens).IsNull()) << "the game hands the toolbox its pinch";
    Ref<ToolboxPinchZoom> zoom = AddScript<ToolboxPinchZoom>(lens);
    camera->set_fieldOfView(40.0f);
    Step();
    EXPECT_TRUE(zoom->get_enabled());
    zoom->set_ZoomAmount(60.0f);
    EXPECT_FLOAT_EQ(zoom->get_ZoomAmount(), 50.0f);
    zoom->set_ZoomAmount(25.0f);
    // The largest amount is 50, so 25 is half of it.
    EXPECT_FLOAT_EQ(zoom->get_ZoomPercent(), 0.5f);
    zoom->zoomMethod = ToolboxPinchZoomMethod::FieldOfView;
    zoom->set_ZoomAmount(45.0f);
    // 45 is more than the 40 degrees the camera had, so the field of view stops at 0.1 instead of
    // reaching zero or less.
    EXPECT_FLOAT_EQ(camera->get_fieldOfView(), 0.1f);
}

TEST_F(ToolboxTest, PinchTwistAndHoverShapeTheObjectTheyAreOn)
{
    Ref<ME::GameObject> thing = MakeGameObject("Thing");
    Ref<ToolboxPinchToScale> scale = AddScript<ToolboxPinchToScale>(thing);
    Ref<ToolboxTwistToRotate> twist = AddScript<ToolboxTwistToRotate>(thing);
    Ref<ToolboxHoverScale> hover = AddScript<ToolboxHoverScale>(thing);
    Step();
    scale->set_ScaleAmount(3.0f);
    EXPECT_FLOAT_EQ(scale->get_ScaleAmount(), 2.0f);
    scale->scaleWeights = Vector3{1.0f, 0.0f, 1.0f};
    scale->set_ScaleAmount(1.5f);
    // A weight multiplies the amount and does not mean "leave this axis alone": weight 0 flattens
    // y to 0, while x gets 1.5.
    EXPECT_FLOAT_EQ(thing->get_transform()->get_localScale().y, 0.0f);
    EXPECT_FLOAT_EQ(thing->get_transform()->get_localScale().x, 1.5f);
    scale->smoothingSpeed = 0.0f;
    // Current and ideal amount are both set back, so no later update pulls the scale to an older
    // value. The y axis needs its own reset because its weight is still 0.
    scale->set_ScaleAmount(1.0f);
    scale->set_IdealScaleAmount(1.0f);
    thing->get_transform()->set_localScale(Vector3{1.0f, 1.0f, 1.0f});

    Ref<TwistGesture> gesture = SR::New<TwistGesture>();
    gesture->deltaRotation = 10.0f;
    twist->OnTwist(gesture);
    EXPECT_NEAR(thing->get_transform()->TransformGetEulerAngles().y, 10.0f, 1e-3f);
    // A number outside the enumeration: one warning is logged and the axis falls back to +z.
    twist->rotationAxis = ToolboxRotationAxis(9);
    TakeWarnings();
    const Vector3 axis = twist->GetRotationAxis();
    EXPECT_EQ(TakeWarnings(), 1u);
    EXPECT_FLOAT_EQ(axis.z, 1.0f);

    Ref<FingerHoverEvent> event = SR::New<FingerHoverEvent>();
    event->phase = FingerHoverPhase::Enter;
    hover->OnFingerHover(event);
    // Entering enlarges the object to 1.5 times its size; leaving must give back exactly the size
    // it had before.
    EXPECT_FLOAT_EQ(thing->get_transform()->get_localScale().x, 1.5f);
    event->phase = FingerHoverPhase::Exit;
    hover->OnFingerHover(event);
    EXPECT_FLOAT_EQ(thing->get_transform()->get_localScale().x, 1.0f);
}

int32_t KitComponents(const Ref<ME::GameObject>& node)
{
    // Adds up both families the set-up creates. Asking for the base types also finds the derived
    // recognizers and detectors.
    return node->GetComponents<GestureRecognizer>()->GetLength() + node->GetComponents<FingerEventDetector>()->GetLength();
}

TEST_F(ToolboxTest, TheQuickSetupBuildsThreeNodesOfFourFiveAndSixAndNoSecondSingleton)
{
    Ref<ME::GameObject> scene = MakeGameObject("Gestures");
    // Inactive until the raycaster and the setting are in place, because the set-up builds its
    // nodes when it starts.
    scene->SetActive(false);
    Ref<ScreenRaycaster> own = AddScript<ScreenRaycaster>(scene);
    Ref<ToolboxQuickSetup> setup = AddScript<ToolboxQuickSetup>(scene);
    setup->maxSimultaneousGestures = 1;
    scene->SetActive(true);
    Step();
    Ref<ME::Transform> root = scene->get_transform();
    ASSERT_EQ(root->get_childCount(), 3);
    // Recognizers and detectors per child node, in the order the nodes are created: 15 in all.
    const int32_t expected[] = {4, 5, 6};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(KitComponents(root->GetChild(i)->get_gameObject()), expected[i]) << i;
    EXPECT_TRUE(scene->GetComponent<ZavodeRereriva>().IsNull()) << "the singleton elsewhere stays the only one";
    // A raycaster already on the object is taken over instead of a second one being added, and the
    // detectors are wired to it.
    EXPECT_EQ(setup->screenRaycaster.Get(), own.Get());
    EXPECT_EQ(setup->fingerHoverDetector->raycaster.Get(), own.Get());
    EXPECT_EQ(setup->twoFingerDragRecognizer->eventMessageName->ToUTF8(), ToolboxOrbit::kTwoFingerDragMessage);
    EXPECT_EQ(setup->doubleTapRecognizer->requiredTaps, 2);
    EXPECT_EQ(setup->tapRecognizer->maxSimultaneousGestures, 1);
    EXPECT_EQ(setup->twoFingerDragRecognizer->get_RequiredFingerCount(), 2);
    EXPECT_FALSE(setup->pinchRecognizer.IsNull());
    // The recognizers sit on child nodes, but their messages go to the scene object, where game
    // scripts can receive them together.
    EXPECT_EQ(setup->dragRecognizer->eventMessageTarget.Get(), scene.Get());
}

TEST_F(ToolboxTest, TheQuickSetupAddsTheSingletonWhenThereIsNone)
{
    ME::Object::DestroyImmediate(Ref<ME::Object>(m_Singleton->get_gameObject().Get()), false);
    // The fixture's reference is cleared too, so nothing later works with the destroyed singleton.
    m_Singleton = nullptr;
    Ref<ME::GameObject> scene = MakeGameObject("Gestures");
    AddScript<ToolboxQuickSetup>(scene);
    Step();
    // With no singleton left, the set-up puts one on its own object, and a raycaster beside it.
    EXPECT_FALSE(scene->GetComponent<ZavodeRereriva>().IsNull());
    EXPECT_FALSE(scene->GetComponent<ScreenRaycaster>().IsNull());
}
} // namespace
} // namespace toolbox_test
