#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Framework/Components/GridPlane.h"
#include "Game/Framework/Components/InputSettingsHolder.h"
#include "Game/Levels/LevelStateMachine.h"
#include "Game/Presentation/CameraView.h"
#include "Game/UI/InputHelpers.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Game/Bridge/PlacementTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::BuildingController;
using Game::BuildingInput;
using Game::LevelState;
using Game::PartMaterial;
using ME::Vector2;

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

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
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
        m_InputManager = static_cast<InputManager*>(
            ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerInputManager, m_InputManager);

        Ref<ME::GameObject> plane = MakeGameObject("BuildPlane");
        m_Plane = AddScript<Tarnwell::GridPlane>(plane);
        m_Plane->planeCollider = plane->AddComponent<ME::BoxCollider>();
        m_Plane->SetGridMode(1);

        Ref<ME::GameObject> level = MakeGameObject("Level");
        AddScript<LevelSourcesDouble>(level);
        m_Level = AddScript<Game::LevelStateMachine>(level);
        m_Budget = AddScript<BuildBudgetDouble>(level);

        Ref<ME::GameObject> rig = MakeGameObject("Camera");
        rig->get_transform()->set_position(ME::Vector3{0.0f, 0.0f, -40.0f});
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

    // The pointer as the plane's ray would leave it at a grid point.
    void PointAt(Vector2 at)
    {
        m_Input->pointerOnPlane = true;
        m_Input->pointerPoint = at;
        m_Input->snappedPointer = m_Input->SnapPoint(at.x, at.y);
    }
    // A drag started at the joint at `from` and moved to `to`.
    void DragFrom(Vector2 from, Vector2 to)
    {
        PointAt(from);
        ASSERT_TRUE(m_Input->BeginBuildDrag(0.0f, 0.0f));
        m_Input->StartBuilding();
        PointAt(to);
        m_Input->UpdateDragEnd();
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

TEST_F(BuildingInputTest, PointsSnapToTheGridStepWithHalvesToEven)
{
    struct Case
    {
        int32_t gridMode;
        Vector2 point, snapped;
    };
    const Case cases[] = {
        {1, {2.4f, 3.6f}, {2.0f, 4.0f}},
        {1, {2.5f, 0.0f}, {2.0f, 0.0f}},
        {1, {-1.5f, 3.5f}, {-2.0f, 4.0f}},
        {0, {0.3f, 0.74f}, {0.5f, 0.5f}},
        {0, {0.25f, 0.75f}, {0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        m_Plane->SetGridMode(c.gridMode);
        PointAt(c.point);
        ExpectNear(m_Input->snappedPointer, c.snapped, 0.0f);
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

TEST_F(BuildingInputTest, ADragStartsOnlyAtAJointWithinThePickRadius)
{
    Anchor({0.0f, 0.0f}, 0);
    // Zoom 20 doubles the touch's link pick radius to 1.5.
    PointAt({1.2f, 0.3f});
    EXPECT_TRUE(m_Input->BeginBuildDrag(0.0f, 0.0f));
    ExpectNear(m_Input->touchStart, {0.0f, 0.0f}, 0.0f);
    // Empty ground without free building starts nothing.
    PointAt({5.0f, 5.0f});
    EXPECT_FALSE(m_Input->BeginBuildDrag(0.0f, 0.0f));
    // Nor does a pointer off the plane, or no material.
    m_Input->pointerOnPlane = false;
    EXPECT_FALSE(m_Input->BeginBuildDrag(0.0f, 0.0f));
    m_Input->ClearSelection();
    PointAt({0.0f, 0.0f});
    EXPECT_FALSE(m_Input->BeginBuildDrag(0.0f, 0.0f));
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
        m_Input->EndBuildDrag(0.0f, 0.0f);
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

TEST_F(BuildingInputTest, ALinkWithoutAJointIsWarnedAboutOnceAndNeverNear)
{
    Anchor({0.0f, 0.0f}, 0);
    DragFrom({0.0f, 0.0f}, {2.0f, 0.0f});
    m_Input->EndBuildDrag(0.0f, 0.0f);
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
    m_Input->EndBuildDrag(0.0f, 0.0f);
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

} // namespace
