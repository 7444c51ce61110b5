#pragma once

#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Input/BuildingTouchInput.h"
#include "Game/Bridge/Input/JointEditing.h"
#include "Game/Bridge/Input/JointSelectionEffect.h"
#include "Game/Framework/Components/GridPlane.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Presentation/Camera/BuildCameraController.h"
#include "Kits/Gestures/Classic/Recognizers/DragGestureRecognizer.h"
#include "Kits/Gestures/Classic/Recognizers/LongPressGestureRecognizer.h"
#include "Platform/Host/HostScreen.h"
#include "Tests/Game/Bridge/PlacementTestFixture.h"

#include <string>

// The touch input suites' fixture: the building screen's touch side on the placement suites' scene.

class InputManager;

// The building screen's touch side on the placement suites' scene: the building plane (step 1),
// the level state machine in Building, the run evaluation's answers, the tutorial's permissions,
// the main camera 40 world units in front of the plane (zoom 20) on a 1024 x 768 screen whose dpi
// each test sets, the building input, and one building object with the drag and long-press
// recognizers, the joint picker, editor and selection effect, a camera control that only records
// what it is told, and the touch input. Gestures are handed to the handlers directly, with the
// recognizers' positions set as the kit would.
namespace bridge_test
{

// The run evaluation's budget answer.
class TouchBudgetDouble final : public Tarnwell::InjectableBehaviour, public Game::ICanAffordMore
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TouchBudgetDouble, Tarnwell::InjectableBehaviour, "TouchInputTests",
                                    "TouchBudgetDouble")
    MIREL_IMPLEMENTS(Game::ICanAffordMore)
    TouchBudgetDouble() {}

    MIREL_FIELD(bool, affordable) = true;

    bool CanAffordMore() override { return affordable; }
    MIREL_METHOD(CanAffordMore)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// The camera control as the touch input sees it: the notices and the pans it is given, counted;
// none of the controller's own services.
class CameraControlDouble final : public Game::BuildCameraController
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CameraControlDouble, Game::BuildCameraController, "TouchInputTests",
                                    "CameraControlDouble")
    CameraControlDouble() {}

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
    void OnEnableEx() override {}
    void OnDisableEx() override {}
    void OnDestroyEx() override {}
    void LateUpdate() {}
    MIREL_METHOD(LateUpdate)
};

class TouchInputTest : public PlacementTest
{
protected:
    static void SetUpTestSuite();

    void SetUp() override;
    void TearDown() override;

    // The screen's dots per inch from now on; 0 is a screen that reports none.
    void SetDpi(float dpi) { m_Dpi = dpi; }

    // The screen point where the main camera shows the grid point.
    static MirelEngine::Vector2 Screen(MirelEngine::Vector2 grid)
    {
        return Game::GridMath::GridToScreen(grid.x, grid.y);
    }
    // The drag recognizer as the kit leaves it at a drag's begin, move or end.
    Ref<ClassicGestures::DragGestureRecognizer> Drag(MirelEngine::Vector2 start, MirelEngine::Vector2 position,
                                                     MirelEngine::Vector2 delta = {0.0f, 0.0f});
    // A built link with a collider at its middle, so that picks find it.
    Ref<Game::BridgeLink> BuildPickable(MirelEngine::Vector2 a, MirelEngine::Vector2 b);
    void Collide(const Ref<Game::BridgeElement>& part, MirelEngine::Vector2 at);

    float m_Dpi = 0.0f;
    Mirel::Host::ScreenCallbacks m_Screen{};
    InputManager* m_InputManager = nullptr;
    Ref<Tarnwell::GridPlane> m_Plane;
    Ref<Game::LevelStateMachine> m_Level;
    Ref<TouchBudgetDouble> m_Budget;
    Ref<Game::TutorialFlow> m_Tutorial;
    Ref<Game::CameraView> m_Rig;
    Ref<Game::BuildingInput> m_Input;
    Ref<ClassicGestures::DragGestureRecognizer> m_Drag;
    Ref<ClassicGestures::LongPressGestureRecognizer> m_LongPress;
    Ref<Game::JointEditing> m_Editor;
    Ref<Game::JointSelectionEffect> m_Effect;
    Ref<CameraControlDouble> m_Camera;
    Ref<Game::BuildingTouchInput> m_Touch;
};

} // namespace bridge_test
