#include "Game/Bridge/BuildingController.h"
#include "Game/Levels/Views/BuildingDisplayBindings.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Levels/Views/StateBoundComponents.h"
#include "Game/Framework/Components/GridPlane.h"
#include "Game/Vehicles/Controls/InputSettingsHolder.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Presentation/Camera/CameraView.h"
#include "Game/UI/Input/InputHelpers.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "Tests/Game/Bridge/PlacementTestFixture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::BuildingController;
using Game::BuildingInput;
using Game::LevelState;
using Game::PartMaterial;
using ME::Vector2;
using ME::Vector3;
using SR::Ref;

constexpr uint16_t kMainCameraTag = 5;

// The run evaluation's answers: the budget and the link limit.
class BuildBudgetDouble final : public Tarnwell::InjectableBehaviour,
                                public Game::ICanAffordMore,
                                public Game::ILinkLimit
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildBudgetDouble, Tarnwell::InjectableBehaviour, "BuildingInputTests",
                                    "BuildBudgetDouble")
    MIREL_IMPLEMENTS(Game::ICanAffordMore)
    MIREL_IMPLEMENTS(Game::ILinkLimit)
    BuildBudgetDouble() : InjectableBehaviour() {}

    MIREL_FIELD(bool, affordable) = true;
    MIREL_FIELD(bool, limitReached) = false;

    bool CanAffordMore() override { return affordable; }
    bool IsLinkLimitReached() override { return limitReached; }
    MIREL_METHOD(CanAffordMore)
    MIREL_METHOD(IsLinkLimitReached)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// What the level state machine reads at its start: no pending replay, no level that starts driving.
class LevelSourcesDouble final : public Tarnwell::InjectableBehaviour,
                                 public Game::IPendingRequestSource,
                                 public Game::ILevelsBySceneName
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelSourcesDouble, Tarnwell::InjectableBehaviour, "BuildingInputTests",
                                    "LevelSourcesDouble")
    MIREL_IMPLEMENTS(Game::IPendingRequestSource)
    MIREL_IMPLEMENTS(Game::ILevelsBySceneName)
    LevelSourcesDouble() : InjectableBehaviour() {}

    bool HasPendingRequest() override { return false; }
    bool FirstLevelStartsDriving(Ref<System::String>) override { return false; }
    MIREL_METHOD(HasPendingRequest)
    MIREL_METHOD(FirstLevelStartsDriving)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// A driving input source that answers its own throttle.
class DriveSourceDouble final : public MirelEngine::MonoBehaviour, public Game::IDriveInput
{
    MIREL_CLASS(DriveSourceDouble, MirelEngine::MonoBehaviour, "BuildingInputTests", "DriveSourceDouble")
    MIREL_IMPLEMENTS(Game::IDriveInput)

    MIREL_FIELD(float, throttle) = 0.0f;

    float get_Throttle() override { return throttle; }
    float get_AirMove() override { return 0.0f; }
    float get_AirRotate() override { return 0.0f; }
    float get_AirTorque() override { return 0.0f; }
    MIREL_METHOD(get_Throttle)
    MIREL_METHOD(get_AirMove)
    MIREL_METHOD(get_AirRotate)
    MIREL_METHOD(get_AirTorque)
};

void RegisterBuildingInputTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<BuildBudgetDouble>(image);
    SR::RegisterClass<LevelSourcesDouble>(image);
    SR::RegisterClass<DriveSourceDouble>(image);
}

// A level scene's building side: the placement suites' scene (drags start at anchors, which undo
// leaves), the building plane (step 1 unless a test changes it), the level state machine, the
// camera rig 40 world units in front of the plane (zoom 20) and the run evaluation's answers; then
// the building input, injected and started.
class BuildingInputTest : public bridge_test::PlacementTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("BuildingInputTests.dll", &RegisterBuildingInputTestClasses); }

    void SetUp() override
    {
        PlacementTest::SetUp();
        // The pick radii read the input; the screen's width counts in centimetres.
        CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
        m_InputManager =
            static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerInputManager, m_InputManager);

        Ref<ME::GameObject> plane = MakeGameObject("BuildPlane");
        m_Plane = AddScript<Tarnwell::GridPlane>(plane);
        Ref<ME::BoxCollider> planeBox = plane->AddComponent<ME::BoxCollider>();
        planeBox->set_size(Vector3{400.0f, 400.0f, 0.001f});
        m_Plane->planeCollider = planeBox;
        m_Plane->SetGridMode(1);

        Ref<ME::GameObject> level = MakeGameObject("Level");
        AddScript<LevelSourcesDouble>(level);
        m_Level = AddScript<Game::LevelStateMachine>(level);
        m_Budget = AddScript<BuildBudgetDouble>(level);

        // The main camera, perspective, looking down world z.
        Ref<ME::GameObject> rig = MakeGameObject("Main Camera");
        static_cast<::GameObject*>(FindObjectInInstanceIDMap(rig->EngineObjectGetInstanceID()))->SetTag(kMainCameraTag);
        rig->get_transform()->set_position(Vector3{0.0f, 0.0f, -40.0f});
        rig->AddComponent(SR::TypeOf<ME::Camera>());
        m_Rig = AddScript<Game::CameraView>(rig);

        // The scene's services, found as singletons once started.
        for (Tarnwell::InjectableBehaviour* service : {static_cast<Tarnwell::InjectableBehaviour*>(m_Plane.Get()),
                                                       static_cast<Tarnwell::InjectableBehaviour*>(m_Level.Get()),
                                                       static_cast<Tarnwell::InjectableBehaviour*>(m_Budget.Get()),
                                                       static_cast<Tarnwell::InjectableBehaviour*>(m_Rig.Get())})
            service->isSingleton = true;
        Frame();

        m_Input = AddScript<BuildingInput>(MakeGameObject("BuildingInput"));
        m_Input->add_LinkBuilt(Ref<Game::BuildInputHandler>(Game::BuildInputHandler::FromLambda([] { ++s_Built; })));
        m_Input->add_BuildRefused(
            Ref<Game::BuildInputHandler>(Game::BuildInputHandler::FromLambda([] { ++s_Refused; })));
        s_Built = s_Refused = 0;
        Frames(3);
        EXPECT_EQ(TakeLog(), "");
    }

    void TearDown() override
    {
        PlacementTest::TearDown();
        SetGlobalManager(kManagerInputManager, nullptr);
        DestroySingleObject(m_InputManager);
        ReleaseScreenManager();
    }

    // The screen point where the main camera shows the grid point.
    static Vector2 Screen(Vector2 grid) { return Game::GridMath::GridToScreen(grid.x, grid.y); }
    bool Begin(Vector2 grid) { return m_Input->BeginBuildDrag(Screen(grid).x, Screen(grid).y); }
    // A drag started at the joint at `from` and moved to `to`, and its release there.
    void DragFrom(Vector2 from, Vector2 to)
    {
        ASSERT_TRUE(Begin(from));
        m_Input->StartBuilding();
        m_Input->UpdateBuildDrag(Screen(to).x, Screen(to).y);
    }
    void Release(Vector2 at) { m_Input->EndBuildDrag(Screen(at).x, Screen(at).y); }
    Ref<Game::BridgeElement> Pick(int32_t pickMode, Vector2 at)
    {
        return m_Input->PickPart(pickMode, Screen(at).x, Screen(at).y);
    }
    // A collider on a child of the part at the grid point, as the parts' looks carry them.
    void Collide(const Ref<Game::BridgeElement>& part, Vector2 at)
    {
        Ref<ME::GameObject> hit = MakeGameObject("Hit", part->get_gameObject());
        hit->get_transform()->set_position(Game::GridMath::GridToWorld(at));
        hit->AddComponent<ME::SphereCollider>();
    }
    static void ExpectNear(Vector2 actual, Vector2 expected, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
    }

    static inline int s_Built = 0;
    static inline int s_Refused = 0;
    InputManager* m_InputManager = nullptr;
    Ref<Tarnwell::GridPlane> m_Plane;
    Ref<Game::LevelStateMachine> m_Level;
    Ref<BuildBudgetDouble> m_Budget;
    Ref<Game::CameraView> m_Rig;
    Ref<BuildingInput> m_Input;
};

TEST_F(BuildingInputTest, ThePointerMeetsThePlaneWhereTheCameraShowsItAndSnapsWithHalvesToEven)
{
    Vector2 origin{9.0f, 9.0f};
    ASSERT_TRUE(m_Input->RaycastBuildPlane(Screen({0.0f, 0.0f}).x, Screen({0.0f, 0.0f}).y, origin));
    ExpectNear(origin, {0.0f, 0.0f});
    // The finger at (2.4, 3.6) snaps to (2, 4).
    m_Input->UpdatePointer(Screen({2.4f, 3.6f}).x, Screen({2.4f, 3.6f}).y);
    EXPECT_TRUE(m_Input->pointerOnPlane);
    ExpectNear(m_Input->pointerPoint, {2.4f, 3.6f});
    ExpectNear(m_Input->snappedPointer, {2.0f, 4.0f}, 0.0f);
    // A point off the plane misses and keeps the snapped pointer.
    Vector2 missed;
    EXPECT_FALSE(m_Input->RaycastSnapped(Screen({150.0f, 0.0f}).x, Screen({150.0f, 0.0f}).y, missed));
    m_Input->UpdatePointer(Screen({150.0f, 0.0f}).x, Screen({150.0f, 0.0f}).y);
    EXPECT_FALSE(m_Input->pointerOnPlane);
    ExpectNear(m_Input->snappedPointer, {2.0f, 4.0f}, 0.0f);

    struct Case
    {
        int32_t gridMode;
        Vector2 point, snapped;
    };
    const Case cases[] = {
        {1, {2.5f, 0.0f}, {2.0f, 0.0f}},
        {1, {-1.5f, 3.5f}, {-2.0f, 4.0f}},
        {0, {0.3f, 0.74f}, {0.5f, 0.5f}},
        {0, {0.25f, 0.75f}, {0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        m_Plane->SetGridMode(c.gridMode);
        ExpectNear(m_Input->SnapPoint(c.point.x, c.point.y), c.snapped, 0.0f);
    }
    m_Plane->SetGridMode(2);
    EXPECT_THROW(m_Input->SnapRound(1.0f), SR::ManagedException);
}

TEST_F(BuildingInputTest, StartUpSelectsBasicAndTheLevelStateSwitchesInputAndSelection)
{
    EXPECT_EQ(m_Input->GetSelectedMaterial(), PartMaterial::Basic);
    EXPECT_EQ(m_Controller->deckRules.Get(), m_Input->deckRules.Get());
    // The level had begun building before the input started.
    EXPECT_EQ(m_Level->GetState(), static_cast<int32_t>(LevelState::Building));
    EXPECT_FALSE(m_Input->IsInputEnabled());

    Anchor({0.0f, 0.0f}, 0);
    DragFrom({0.0f, 0.0f}, {2.0f, 0.0f});
    m_Input->ClearSelectionKeepMode();
    EXPECT_TRUE(m_Input->IsBuilding());
    EXPECT_FALSE(m_Input->HasSelection());
    // Leaving building ends the drag and switches input off; coming back restores the selection.
    m_Level->SetState(LevelState::Driving);
    EXPECT_FALSE(m_Input->IsBuilding());
    EXPECT_FALSE(m_Input->IsInputEnabled());
    EXPECT_EQ(m_Controller->GetPreviewLinkCount(), 0);
    EXPECT_FALSE(m_Controller->dragActive);
    m_Level->SetState(LevelState::Building);
    EXPECT_TRUE(m_Input->IsInputEnabled());
    EXPECT_EQ(m_Input->GetSelectedMaterial(), PartMaterial::Basic);
    // The four groups hold eighteen pairs, which the disable hook removes.
    EXPECT_EQ(m_Level->GetTransitionListenerCount(), 18);
    m_Input->set_enabled(false);
    EXPECT_EQ(m_Level->GetTransitionListenerCount(), 0);
}

// A level that offers no Basic selects its first material before building begins; entering
// building keeps what is selected and restores only a selection that was cleared.
TEST_F(BuildingInputTest, EnteringBuildingKeepsTheSelectionAndRestoresOnlyAClearedOne)
{
    struct Case
    {
        PartMaterial selected;
        bool cleared;
        LevelState from;
        PartMaterial expected;
    };
    const Case cases[] = {
        {PartMaterial::Cable, false, LevelState::StartBuilding, PartMaterial::Cable},
        {PartMaterial::Reinforced, false, LevelState::Driving, PartMaterial::Reinforced},
        {PartMaterial::Cable, true, LevelState::Result, PartMaterial::Cable},
        {PartMaterial::None, false, LevelState::StartBuilding, PartMaterial::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.selected));
        m_Level->state = static_cast<int32_t>(c.from);
        m_Input->SelectMaterial(c.selected);
        if (c.cleared)
            m_Input->ClearSelection();
        m_Level->SetState(LevelState::Building);
        ASSERT_EQ(m_Level->GetState(), static_cast<int32_t>(LevelState::Building));
        EXPECT_EQ(m_Input->GetSelectedMaterial(), c.expected);
    }
}

TEST_F(BuildingInputTest, ADragStartsOnlyAtAJointWithinThePickRadius)
{
    Anchor({0.0f, 0.0f}, 0);
    // Zoom 20 doubles the touch's link pick radius to 1.5.
    EXPECT_TRUE(Begin({1.2f, 0.3f}));
    ExpectNear(m_Input->touchStart, {0.0f, 0.0f}, 0.0f);
    ExpectNear(m_Input->snappedPointer, {0.0f, 0.0f}, 0.0f);
    // Empty ground without free building starts nothing; nor does a pointer off the plane, or a
    // touch without a material.
    EXPECT_FALSE(Begin({5.0f, 5.0f}));
    EXPECT_FALSE(Begin({150.0f, 0.0f}));
    m_Input->ClearSelection();
    EXPECT_FALSE(Begin({0.0f, 0.0f}));
}

TEST_F(BuildingInputTest, ALongDragIsClampedToTheNearestDirectionWithinTheMaterialsLength)
{
    Anchor({0.0f, 0.0f}, 0);
    const Vector2 finger{6.0f * std::cos(0.5236f), 6.0f * std::sin(0.5236f)};
    for (int32_t gridMode : {0, 1})
    {
        m_Plane->SetGridMode(gridMode);
        DragFrom({0.0f, 0.0f}, finger);
        const Vector2 end = m_Input->dragEnd;
        EXPECT_LE(Vector2Distance(end, {0.0f, 0.0f}), 4.005f);
        EXPECT_NEAR(std::fmod(end.x, m_Input->GetGridStep()), 0.0f, 1e-5f);
        EXPECT_NEAR(std::fmod(end.y, m_Input->GetGridStep()), 0.0f, 1e-5f);
        // Of the grid points within the length, this one lies closest to the finger's direction.
        EXPECT_LT(ME::Vector2Angle(end, finger), 4.0f);
        // The preview shows it: a valid preview link to a preview joint at the end.
        ASSERT_EQ(m_Controller->GetPreviewLinkCount(), 1);
        Ref<BridgeLink> preview = m_Controller->GetLinks(true)->get_Item(0);
        EXPECT_FALSE(preview->showInvalid);
        ExpectNear(preview->GetEndGridPosition(1), end);
        m_Input->CancelDrag();
        EXPECT_EQ(m_Controller->GetPreviewLinkCount(), 0);
    }
}

TEST_F(BuildingInputTest, EndingADragBuildsOnlyAValidAffordableLink)
{
    struct Case
    {
        const char* name;
        Vector2 end;
        bool affordable, limitReached, builds, refused;
    };
    const Case cases[] = {
        {"valid", {2.0f, 1.0f}, true, false, true, false},
        {"inside rock", {-3.0f, 0.0f}, true, false, false, false},
        {"too short", {0.2f, 0.0f}, true, false, false, false},
        {"over budget", {2.0f, 1.0f}, false, false, false, false},
        {"at the link limit", {2.0f, 1.0f}, false, true, false, true},
    };
    Anchor({0.0f, 0.0f}, 0);
    Rock({-3.0f, 0.0f}, 1.0f);
    m_Plane->SetGridMode(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Built = s_Refused = 0;
        m_Budget->affordable = c.affordable;
        m_Budget->limitReached = c.limitReached;
        DragFrom({0.0f, 0.0f}, c.end);
        TakeLog();
        Release(c.end);
        const std::string log = TakeLog();
        EXPECT_EQ(m_Input->GetMode(), BuildingInput::kIdle);
        EXPECT_EQ(m_Controller->GetPreviewLinkCount(), 0);
        EXPECT_EQ(s_Built, c.builds ? 1 : 0);
        EXPECT_EQ(s_Refused, c.refused ? 1 : 0);
        EXPECT_EQ(Contains(log, BuildingInput::kBuildSound), c.builds);
        EXPECT_EQ(Contains(log, BuildingInput::kErrorSound), !c.builds);
        EXPECT_EQ(m_Controller->lastEndPoint.x, INFINITY);
        Ref<BridgeLink> built = m_Controller->FindLinkBetween({0.0f, 0.0f}, c.end);
        EXPECT_EQ(static_cast<bool>(built), c.builds);
        if (built)
        {
            ExpectNear(m_Input->lastBuiltEnd, c.end, 0.0f);
            // The link undoes as one step.
            EXPECT_TRUE(m_Controller->Undo());
            EXPECT_FALSE(m_Controller->FindLinkBetween({0.0f, 0.0f}, c.end));
        }
    }
}

// A release past the material's reach builds the link the clamp gives and says so; one refused for
// the budget says why; the other outcomes say nothing beyond their sounds.
TEST_F(BuildingInputTest, AReleaseTellsThePlayerWhenItsLinkStopsAtTheReachOrTheBudgetRefusesIt)
{
    struct Case
    {
        const char* name;
        Vector2 pointer; // where the drag goes first
        Vector2 release;
        bool affordable, limitReached;
        bool cutWhileDragging;
        Vector2 built; // the far end of the built link; the start when none is built
        int32_t notice;
    };
    const Vector2 start{0.0f, 0.0f};
    const Case cases[] = {
        {"within the reach", {2.0f, 1.0f}, {2.0f, 1.0f}, true, false, false, {2.0f, 1.0f}, 0},
        {"past the reach", {6.0f, 0.0f}, {6.0f, 0.0f}, true, false, true, {4.0f, 0.0f}, BuildingInput::kNoticeCutToReach},
        {"past the reach and back", {6.0f, 0.0f}, {3.0f, 0.0f}, true, false, true, {3.0f, 0.0f}, 0},
        {"over the budget", {2.0f, 1.0f}, {2.0f, 1.0f}, false, false, false, start, BuildingInput::kNoticeOverBudget},
        {"past the reach over the budget", {6.0f, 0.0f}, {6.0f, 0.0f}, false, false, true, start,
         BuildingInput::kNoticeOverBudget},
        {"at the link limit", {2.0f, 1.0f}, {2.0f, 1.0f}, false, true, false, start, 0},
        {"inside rock", {-3.0f, 0.0f}, {-3.0f, 0.0f}, true, false, false, start, 0},
    };
    static int32_t s_Notice = 0;
    static int s_Notices = 0;
    m_Input->add_BuildNotice(Ref<Game::BuildNoticeHandler>(Game::BuildNoticeHandler::FromLambda([](int32_t notice) {
        s_Notice = notice;
        ++s_Notices;
    })));
    Anchor(start, 0);
    Rock({-3.0f, 0.0f}, 1.0f);
    m_Plane->SetGridMode(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Notice = s_Notices = 0;
        m_Budget->affordable = c.affordable;
        m_Budget->limitReached = c.limitReached;
        DragFrom(start, c.pointer);
        EXPECT_EQ(m_Input->IsDragCut(), c.cutWhileDragging);
        m_Input->UpdateBuildDrag(Screen(c.release).x, Screen(c.release).y);
        Release(c.release);
        TakeLog();
        EXPECT_EQ(s_Notices, c.notice != 0 ? 1 : 0);
        EXPECT_EQ(s_Notice, c.notice);
        EXPECT_FALSE(m_Input->IsDragCut());
        const bool builds = c.built.x != start.x || c.built.y != start.y;
        Ref<BridgeLink> built = m_Controller->FindLinkBetween(start, c.built);
        EXPECT_EQ(static_cast<bool>(built), builds);
        if (built)
        {
            EXPECT_TRUE(m_Controller->Undo());
        }
        EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 0);
    }
}

TEST_F(BuildingInputTest, PickRadiiGrowWithTheZoomBeyondTwenty)
{
    struct Case
    {
        float distance, jointTouch, jointMouse;
    };
    const Case cases[] = {{40.0f, 2.0f, 1.0f}, {20.0f, 1.0f, 0.5f}, {10.0f, 1.0f, 0.5f}, {60.0f, 3.0f, 1.5f}};
    for (const Case& c : cases)
    {
        m_Rig->get_transform()->set_position(ME::Vector3{0.0f, 0.0f, -c.distance});
        EXPECT_FLOAT_EQ(m_Rig->Zoom(), c.distance * 0.5f);
        EXPECT_FALSE(Game::InputHelpers::IsMouseInput());
        EXPECT_FLOAT_EQ(m_Input->ScalePickRadius(m_Input->JointPickRadius()), c.jointTouch);
        EXPECT_FLOAT_EQ(m_Input->ScalePickRadius(m_Input->LinkPickRadius()), c.jointTouch * 0.75f);
        // The mouse-input key held: the mouse's radii.
        m_InputManager->SetKeyState(Game::InputHelpers::kMouseInputKey, true);
        EXPECT_TRUE(Game::InputHelpers::IsMouseInput());
        EXPECT_FLOAT_EQ(m_Input->ScalePickRadius(m_Input->JointPickRadius()), c.jointMouse);
        EXPECT_FLOAT_EQ(m_Input->ScalePickRadius(m_Input->EditPickRadius()), c.jointMouse * 0.75f);
        m_InputManager->SetKeyState(Game::InputHelpers::kMouseInputKey, false);
        m_InputManager->EndFrame();
    }
    ExpectNear(m_Rig->GetGridPosition(), {0.0f, 0.0f}, 0.0f);
}

TEST_F(BuildingInputTest, APickTakesTheNearestPartTheModeAllowsAndTwoTapsOnOneSpotUndoTogether)
{
    // 0.4 cm of the 20 cm assumed without dpi cover 0.4 / 20 of the 61.58 world units the camera
    // shows across at its focus, in grid units.
    EXPECT_NEAR(m_Input->ScreenCentimetresToGrid(0.4f), 0.4f / 20.0f * 61.584f * 0.5f, 1e-3f);

    Ref<BridgeJoint> anchor = Anchor({0.0f, 0.0f}, 0);
    Ref<BridgeLink> left = Build({0.0f, 0.0f}, {2.0f, 0.0f});
    Ref<BridgeLink> right = Build({2.0f, 0.0f}, {4.0f, 0.0f});
    Ref<BridgeJoint> middle = m_Controller->FindJointAt(2.0f, 0.0f);
    Collide(anchor, {0.0f, 0.0f});
    Collide(middle, {2.0f, 0.0f});
    Collide(m_Controller->FindJointAt(4.0f, 0.0f), {4.0f, 0.0f});
    Collide(left, {1.0f, 0.0f});
    Collide(right, {3.0f, 0.0f});

    struct Case
    {
        int32_t pickMode;
        Vector2 at;
        Game::BridgeElement* expected;
    };
    const Case cases[] = {
        // The link lies 0.1 away; a joint counts 0.82 nearer than it lies, so 0.19 here.
        {0, {1.0f, 0.1f}, left.Get()},
        {1, {1.0f, 0.1f}, left.Get()},
        {1, {1.9f, 0.0f}, middle.Get()},
        // Links only: the joint under the finger does not count.
        {0, {1.9f, 0.0f}, left.Get()},
        // An anchor may be picked, but not for deletion.
        {2, {0.05f, 0.0f}, anchor.Get()},
        {1, {0.05f, 0.0f}, left.Get()},
        {3, {1.0f, 0.1f}, nullptr},
        // Nothing within the radius.
        {1, {1.0f, 6.0f}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pickMode << " at " << c.at.x << ", " << c.at.y);
        EXPECT_EQ(Pick(c.pickMode, c.at).Get(), c.expected);
    }

    // Two taps on one spot: the link, then the joint with its other link; one undo brings both back.
    const Vector2 tap = Screen({1.0f, 0.1f});
    TakeLog();
    m_Input->RemovePartAt(tap.x, tap.y, true);
    Frame();
    m_Input->RemovePartAt(tap.x, tap.y, true);
    Frame();
    EXPECT_TRUE(Contains(TakeLog(), BuildingInput::kDeleteSound));
    EXPECT_EQ(m_Controller->GetLinks(false)->Count(), 0);
    EXPECT_TRUE(m_Controller->Undo());
    EXPECT_TRUE(m_Controller->FindLinkBetween({0.0f, 0.0f}, {2.0f, 0.0f}));
    EXPECT_TRUE(m_Controller->FindLinkBetween({2.0f, 0.0f}, {4.0f, 0.0f}));
    EXPECT_FALSE(m_Controller->CanUndo());
}

// A double tap removes the part under the finger, on a short link too. Here a joint reaches 0.82
// grid units (27 pixels) further than it lies, more than half of the 1-unit (33-pixel) deck between
// (0, 0) and (1, 0): on that link a joint reaches only a third of its length, so the deck's middle
// is the deck's. Beside the joint, on its longer link or on the joint, the joint is what the finger
// is on, and removing it takes its links.
TEST_F(BuildingInputTest, ATapRemovesThePartUnderTheFingerOnAShortLinkToo)
{
    struct Case
    {
        const char* name;
        Vector2 at;
        // The links that go, named by their left ends.
        std::vector<float> removed;
    };
    const Case cases[] = {
        {"the short deck's middle", {0.5f, 0.0f}, {0.0f}},
        {"just off the short deck's middle", {0.5f, 0.1f}, {0.0f}},
        {"the short deck, 0.4 from its joint", {0.4f, 0.0f}, {0.0f}},
        {"the short deck, near its left joint", {0.2f, 0.0f}, {-2.0f, 0.0f}},
        {"the short deck, near its right joint", {0.85f, 0.0f}, {0.0f, 1.0f}},
        {"on the left joint", {0.0f, 0.0f}, {-2.0f, 0.0f}},
        {"beside the left joint, off every link", {0.0f, 0.6f}, {-2.0f, 0.0f}},
        {"the long link, 0.5 from the left joint", {-0.5f, 0.0f}, {-2.0f, 0.0f}},
        {"the long link's middle", {-1.0f, 0.0f}, {-2.0f}},
    };
    Anchor({-2.0f, 0.0f}, 0);
    Build({-2.0f, 0.0f}, {0.0f, 0.0f});
    BuildDeck({0.0f, 0.0f}, {1.0f, 0.0f});
    Build({1.0f, 0.0f}, {3.0f, 0.0f});
    const Vector2 ends[3][2] = {{{-2.0f, 0.0f}, {0.0f, 0.0f}},
                                {{0.0f, 0.0f}, {1.0f, 0.0f}},
                                {{1.0f, 0.0f}, {3.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case on the whole bridge: the last removal undone, and the parts made pickable again.
        for (const auto& end : ends)
        {
            Ref<BridgeLink> link = m_Controller->FindLinkBetween(end[0], end[1]);
            ASSERT_TRUE(link);
            Collide(link, (end[0] + end[1]) * 0.5f);
            Collide(m_Controller->FindJointAt(end[1].x, end[1].y), end[1]);
        }
        ASSERT_TRUE(m_Controller->FindLinkBetween(ends[1][0], ends[1][1])->isDeck);

        const Vector2 tap = Screen(c.at);
        m_Input->RemovePartAt(tap.x, tap.y, true);
        Frame();
        for (const auto& end : ends)
        {
            const bool gone = std::find(c.removed.begin(), c.removed.end(), end[0].x) != c.removed.end();
            EXPECT_EQ(m_Controller->FindLinkBetween(end[0], end[1]).IsNull(), gone) << "the link from " << end[0].x;
        }
        if (!c.removed.empty())
        {
            EXPECT_TRUE(m_Controller->Undo());
        }
        // The removed parts wait in their pool: their colliders go, so that no later scene meets them.
        auto spheres = ME::Object::FindObjectsOfType<ME::SphereCollider>();
        for (int32_t i = 0; i < spheres->GetLength(); ++i)
            if ((*spheres)[i]->get_gameObject()->get_name()->ToUTF8() == "Hit")
                ME::Object::DestroyImmediate(Ref<ME::Object>((*spheres)[i]->get_gameObject().Get()), false);
        Frame();
    }
    TakeLog();
}

TEST_F(BuildingInputTest, ALinkWithoutAJointIsWarnedAboutOnceAndNeverNear)
{
    Anchor({0.0f, 0.0f}, 0);
    DragFrom({0.0f, 0.0f}, {2.0f, 0.0f});
    Release({2.0f, 0.0f});
    Ref<BridgeLink> link = m_Controller->FindLinkBetween({0.0f, 0.0f}, {2.0f, 0.0f});
    ASSERT_TRUE(link);
    EXPECT_FLOAT_EQ(m_Input->LinkPickDistance(link, {1.0f, 0.5f}), 0.5f);
    EXPECT_FLOAT_EQ(m_Input->LinkPickDistance(link, {3.0f, 0.0f}), 1.0f);
    TakeLog();
    (*link->ends)[1] = nullptr;
    EXPECT_EQ(m_Input->LinkPickDistance(link, {1.0f, 0.0f}), std::numeric_limits<float>::max());
    EXPECT_EQ(m_Input->LinkPickDistance(link, {1.0f, 0.0f}), std::numeric_limits<float>::max());
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, BuildingInput::kMissingJoint));
    EXPECT_EQ(log.find(BuildingInput::kMissingJoint), log.rfind(BuildingInput::kMissingJoint));
}

TEST_F(BuildingInputTest, TheUndoCommandUndoesOnlyWhilePressedAndNotSimulated)
{
    Anchor({0.0f, 0.0f}, 0);
    DragFrom({0.0f, 0.0f}, {2.0f, 0.0f});
    Release({2.0f, 0.0f});
    const Ref<System::String> undo(System::String::New(BuildingInput::kUndoCommand));
    m_Input->OnCommand(undo, false);
    m_Input->OnCommand(Ref<System::String>(System::String::New("Redo")), true);
    m_Controller->isSimulating = true;
    m_Input->OnCommand(undo, true);
    EXPECT_TRUE(m_Controller->FindLinkBetween({0.0f, 0.0f}, {2.0f, 0.0f}));
    m_Controller->isSimulating = false;
    m_Input->OnCommand(undo, true);
    EXPECT_FALSE(m_Controller->FindLinkBetween({0.0f, 0.0f}, {2.0f, 0.0f}));
}

TEST_F(BuildingInputTest, InputSettingsEnableTheChosenSourceOnly)
{
    Ref<ME::GameObject> object = MakeGameObject("Input");
    Ref<Game::InputSettingsHolder> settings = AddScript<Game::InputSettingsHolder>(object);
    Ref<DriveSourceDouble> first = AddScript<DriveSourceDouble>(object);
    Ref<DriveSourceDouble> second = AddScript<DriveSourceDouble>(object);
    second->throttle = 0.5f;
    (*settings->inputSources)[0] = Ref<ME::MonoBehaviour>(first.Get());
    (*settings->inputSources)[3] = Ref<ME::MonoBehaviour>(second.Get());
    settings->inputKind = 3;
    Ref<Game::IDriveInput> source = settings->SelectInputSource();
    ASSERT_FALSE(source.IsNull());
    EXPECT_FLOAT_EQ(source->get_Throttle(), 0.5f);
    EXPECT_TRUE(second->get_enabled());
    EXPECT_FALSE(first->get_enabled());
    // A kind without a source, or outside the six, is an error that changes nothing.
    TakeLog();
    for (int32_t kind : {1, 6, -1})
    {
        settings->inputKind = kind;
        EXPECT_TRUE(settings->SelectInputSource().IsNull());
        EXPECT_TRUE(Contains(TakeLog(), Game::InputSettingsHolder::kUnknownKind));
    }
    EXPECT_TRUE(second->get_enabled());
}

TEST_F(BuildingInputTest, AScreenWithoutDpiHasNoWidthInCentimetres)
{
    // The headless screen reports no dpi.
    EXPECT_THROW(Game::InputHelpers::ScreenWidthInCentimetres(), SR::ManagedException);
}

// The building tools' link picker over the building input: links only, and roads for the deck tool.
class WorldListLinkPickerTest : public BuildingInputTest
{
};

TEST_F(WorldListLinkPickerTest, ThePickerFindsDeletableLinksAndRoadsAreBasicOrReinforced)
{
    Anchor({0.0f, 0.0f}, 0);
    Ref<BridgeLink> road = Build({0.0f, 0.0f}, {2.0f, 0.0f}, Game::PartMaterial::Reinforced);
    Ref<BridgeLink> cable = Build({2.0f, 0.0f}, {4.0f, 0.0f}, Game::PartMaterial::Cable);
    // Colliders on the links only: a joint's collider would go back to the pool with it.
    Collide(road, {1.0f, 0.0f});
    Collide(cable, {3.0f, 0.0f});
    Ref<Game::LinkPicker> picker = AddScript<Game::LinkPicker>(MakeGameObject("Picker", m_Input->get_gameObject()));
    Frames(2);

    struct Case
    {
        Vector2 at;
        bool link;
        bool roadLink;
        Game::BridgeLink* expected;
    };
    const Case cases[] = {
        {{1.0f, 0.1f}, true, true, road.Get()},
        {{3.0f, 0.1f}, true, false, cable.Get()},
        // Beside the joint: the nearer link.
        {{1.9f, 0.0f}, true, true, road.Get()},
        {{1.0f, 6.0f}, false, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        Ref<BridgeLink> link;
        EXPECT_EQ(picker->TryPickLink(Screen(c.at), link), c.link);
        EXPECT_EQ(link.Get(), c.expected);
        Ref<BridgeLink> roadLink;
        EXPECT_EQ(picker->TryPickRoadLink(Screen(c.at), roadLink), c.roadLink);
        EXPECT_EQ(roadLink.Get(), c.expected);
    }
    EXPECT_EQ(TakeLog(), "");
}

// The building screen's flag setter over the building input: a drag refused at the link limit
// stores the setter's value under its key in the screen's keyed values, which sit beside it.
class BuildingDisplayBindingsFlagTest : public BuildingInputTest
{
protected:
    static constexpr const char* kIdleValue = "None";

    void SetUp() override
    {
        BuildingInputTest::SetUp();
        Ref<ME::GameObject> screen = MakeGameObject("Screen", m_Input->get_gameObject());
        screen->SetActive(false);
        m_Values = AddScript<Tarnwell::KeyedValues>(screen);
        m_Values->entries = Tarnwell::KeyedValues::EntryArray::New(1);
        Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
        entry->key = System::String::New(Game::BuildFlagSetter::kFlagKey);
        entry->value = System::String::New(kIdleValue);
        entry->initialValue = System::String::New(kIdleValue);
        (*m_Values->entries)[0] = entry;
        m_Setter = AddScript<Game::BuildFlagSetter>(MakeGameObject("FlagSetter", screen));
        screen->SetActive(true);
        Frames(2);
        Anchor({0.0f, 0.0f}, 0);
        m_Plane->SetGridMode(0);
        EXPECT_EQ(TakeLog(), "");
    }
    // A drag from the anchor, released where a link would be valid.
    void DragAndRelease(bool affordable, bool limitReached)
    {
        m_Budget->affordable = affordable;
        m_Budget->limitReached = limitReached;
        DragFrom({0.0f, 0.0f}, {2.0f, 1.0f});
        Release({2.0f, 1.0f});
        TakeLog();
    }
    bool Flagged()
    {
        return m_Values->Matches(System::String::New(Game::BuildFlagSetter::kFlagKey),
                                 System::String::New(Game::BuildFlagSetter::kFlagValue));
    }
    void ClearFlag()
    {
        m_Values->SetValue(System::String::New(Game::BuildFlagSetter::kFlagKey), System::String::New(kIdleValue));
    }

    Ref<Tarnwell::KeyedValues> m_Values;
    Ref<Game::BuildFlagSetter> m_Setter;
};

TEST_F(BuildingDisplayBindingsFlagTest, ARefusalAtTheLinkLimitStoresTheFlagAndOtherFailedDragsDoNot)
{
    DragAndRelease(false, false);
    EXPECT_FALSE(Flagged()) << "over budget, below the link limit";
    DragAndRelease(false, true);
    EXPECT_EQ(s_Refused, 1);
    EXPECT_TRUE(Flagged());

    // A disabled setter still listens; a destroyed one leaves the input's event.
    ClearFlag();
    m_Setter->set_enabled(false);
    DragAndRelease(false, true);
    EXPECT_TRUE(Flagged()) << "disabled";
    ClearFlag();
    ME::Object::Destroy(Ref<ME::Object>(m_Setter.Get()), 0.0f);
    Frame();
    DragAndRelease(false, true);
    EXPECT_EQ(s_Refused, 3);
    EXPECT_FALSE(Flagged()) << "destroyed";
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
