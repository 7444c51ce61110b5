/*
 * Runs the controller's level set-up in a hand-made scene and checks what it leaves behind:
 * gravity, time scale, quality, injected services, transition handlers, camera conversions and the
 * platform switch. The base fixture's SetUp puts the scene and the controller in place, three
 * frames then carry the set-up through, and the tests read the controller's fields and the
 * engine's own state. Some tests then add named objects or change a setting and step the routine
 * again by hand. Some state is global to the process, such as the manager table and the time
 * scale, so TearDown puts it back.
 */
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/QualityLevel.h"
#include "Game/Framework/Components/GridPlane.h"
#include "Game/Bridge/LevelSetupRoutine.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/UI/Input/DynamicFrameRate.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "Game/Bridge/GridMath.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::BuildingController;
using Game::LevelState;
using Game::LevelStateMachine;
using Game::QualityLevel;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// A level scene: its state machine, frame-rate governor and building plane beside the controller,
// which sets the level up over the start frames.
class LevelSetupTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    // Puts the engine managers in place before it adds the three scripts, and returns the object
    // that carries them all. The managers are made one after the other here and taken down in the
    // reverse order by TearDown, so a manager added here needs its counterpart there.
    Ref<ME::GameObject> AddSceneServices() override
    {
        CreateRuntimeSceneManager();
        // Clears the provider of the scene root lists only when it is the manager just created; a
        // provider set by someone else stays.
        if (GetSceneRootLists() == GetRuntimeSceneManager())
            SetSceneRootLists(nullptr);
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName("Canyon");
        // The governor reads the screen and the input; the camera's conversions the screen's size.
        CreateScreenManager();
        // The cast is unchecked: it relies on CreateScreenManager having made the Linux screen
        // manager.
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
        m_RenderSettings = static_cast<::RenderSettings*>(
            ProduceObject(::RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerRenderSettings, m_RenderSettings);
        m_Input = static_cast<InputManager*>(
            ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerInputManager, m_Input);
        // Set before the start frames run, so that the set-up meets a scale other than the usual
        // 1. A saved or restored 0.25 can then only have come from here.
        ME::Time::set_timeScale(0.25f);
        Ref<ME::GameObject> level = MakeGameObject("Level");
        m_Machine = AddScript<LevelStateMachine>(level);
        m_Governor = AddScript<Game::DynamicFrameRate>(level);
        m_Plane = AddScript<Tarnwell::GridPlane>(level);
        return level;
    }
    void SetUp() override
    {
        BridgeTest::SetUp();
        // The set-up is spread over the start frames, so a test that ran before these three would
        // see it half done.
        Frames(3);
        // The state machine reports its own missing loader and registry.
        m_StartLog = TakeLog();
    }
    // Materials go while the engine still runs, then the base fixture's scene, and the managers
    // last, in the reverse order of their creation.
    void TearDown() override
    {
        for (const Ref<ME::Material>& material : m_Materials)
            ME::Object::DestroyImmediate(Ref<ME::Object>(material.Get()), true);
        m_Materials.clear();
        // The time scale is static engine state; left alone, the next test in the process would
        // start at whatever scale this one ended with.
        ME::Time::set_timeScale(1.0f);
        BridgeTest::TearDown();
        // The table holds a plain pointer, so the entry is cleared before the object is destroyed
        // and never points at freed memory. The render settings below follow the same order.
        SetGlobalManager(kManagerInputManager, nullptr);
        DestroySingleObject(m_Input);
        SetGlobalManager(kManagerRenderSettings, nullptr);
        DestroySingleObject(m_RenderSettings);
        ReleaseScreenManager();
        DestroyRuntimeSceneManager();
    }

    // The controller's handlers for the transition, in the order they run.
    std::vector<std::string> HandlersFor(int32_t from, int32_t to)
    {
        std::vector<std::string> names;
        // Walks the listeners in list order, so the returned names carry the order as well. A
        // listener counts only when both states match and the last entry of its callback targets
        // the controller; listeners of other objects on the same transition are passed over. A
        // callback with several entries would give one name, that of its last.
        for (int32_t i = 0; i < m_Machine->transitionListeners->Count(); ++i)
        {
            Ref<Game::StateTransitionListener> listener = (*m_Machine->transitionListeners)[i];
            if (listener->from == from && listener->to == to &&
                listener->callback->LastEntry()->GetTarget() == m_Controller.GetObject())
                names.push_back(listener->callback->LastEntry()->GetMethodName()->ToUTF8());
        }
        return names;
    }

    // The set-up once more, to its end.
    void RunSetupAgain()
    {
        // Each call asks for a fresh enumerator, so the routine starts from its first step. What
        // it yields is dropped: the waits between frames are skipped and the whole set-up ends
        // within this call, without a frame passing.
        Ref<System::Collections::IEnumerator> routine = m_Controller->GetLevelSetupRoutine();
        while (routine->MoveNext())
        {
        }
    }

    // The main camera 20 units before the building plane, off the grid's origin.
    Ref<ME::Camera> MakeMainCamera()
    {
        Ref<ME::GameObject> holder = MakeGameObject("Main Camera");
        // The tag is set on the native object by its number, so no tag name has to be looked up.
        static_cast<::GameObject*>(FindObjectInInstanceIDMap(holder->EngineObjectGetInstanceID()))->SetTag(kMainCameraTag);
        holder->get_transform()->set_position(ME::Vector3{3.0f, 4.0f, -20.0f});
        return SR::RefCast<ME::Camera>(holder->AddComponent(SR::TypeOf<ME::Camera>()));
    }

    // A material that goes with the test.
    Ref<ME::Material> NewMaterial()
    {
        // The material is made with a null shader and stays in the vector until TearDown destroys
        // it.
        m_Materials.push_back(SR::New<ME::Material>(Ref<ME::Shader>()));
        return m_Materials.back();
    }

    static constexpr uint16_t kMainCameraTag = 5;
    Mirel::ScriptRuntime::TracedVector<Ref<ME::Material>> m_Materials;
    // The fixture makes this object and the render settings below in AddSceneServices and must
    // destroy them itself.
    InputManager* m_Input = nullptr;
    ::RenderSettings* m_RenderSettings = nullptr;
    Ref<LevelStateMachine> m_Machine;
    Ref<Game::DynamicFrameRate> m_Governor;
    Ref<Tarnwell::GridPlane> m_Plane;
    // What the start frames logged, kept apart so that a later TakeLog gives only what the test
    // itself caused.
    std::string m_StartLog;
};

TEST_F(LevelSetupTest, GivesTheSceneTheLevelsGravityTimeScaleAndQualityAndInjectsTheServices)
{
    // Nothing in the test assigns these three fields: that they equal the scripts on the level
    // object shows the injection at work.
    EXPECT_EQ(m_Controller->levelState, m_Machine);
    EXPECT_EQ(m_Controller->frameRateGovernor, m_Governor);
    EXPECT_EQ(m_Controller->buildPlane, m_Plane);
    const Vector3f gravity = GetPhysicsManager().GetGravity();
    EXPECT_EQ(gravity.x, 0.0f);
    // The controller's gravity is doubled on its way to the physics world: the default gives -2
    // here, and 0.5 gives -1 further down.
    EXPECT_EQ(gravity.y, -2.0f);
    EXPECT_EQ(gravity.z, 0.0f);
    EXPECT_EQ(m_RenderSettings->GetAmbientIntensity(), 0.8f);
    // The time scale of the scene before is kept and given back.
    EXPECT_EQ(m_Controller->savedTimeScale, 0.25f);
    EXPECT_EQ(ME::Time::get_timeScale(), 0.25f);
    EXPECT_FALSE(m_Controller->get_useGUILayout());
    EXPECT_TRUE(m_Controller->useVertexColours);
    EXPECT_EQ(m_Controller->GetCachedService().GetObject(), m_Machine.GetObject());
    // A scene without the named objects sets up without a word of its own.
    EXPECT_FALSE(Contains(m_StartLog, "BuildingController")) << m_StartLog;
    EXPECT_TRUE(m_Controller->platformMaterialObject.IsNull());

    // A kept time scale stays; half the grid gravity gives half the world's.
    ME::Time::set_timeScale(0.5f);
    // A second save must not replace the first: the scale is 0.5 by now, yet 0.25 stays the value
    // to give back.
    m_Controller->SaveTimeScale();
    EXPECT_EQ(m_Controller->savedTimeScale, 0.25f);
    m_Controller->gravity = 0.5f;
    RunSetupAgain();
    EXPECT_EQ(GetPhysicsManager().GetGravity().y, -1.0f);
    // The repeated set-up has overwritten the 0.5 set above with the saved scale.
    EXPECT_EQ(ME::Time::get_timeScale(), 0.25f);
}

TEST_F(LevelSetupTest, HidesTheGuidesAndFindsAndDeactivatesThePlatformSwitch)
{
    // The set-up looks these objects up by name, so they must exist before it runs again; the run
    // in SetUp found none of them.
    Ref<ME::GameObject> guide = MakeGameObject(BuildingController::kGuideObjectName);
    Ref<ME::Renderer> guideRenderer = guide->AddComponent<ME::MeshRenderer>();
    // This guide has no renderer on purpose: the set-up must pass over it without a log line,
    // which the empty log below confirms.
    MakeGameObject(BuildingController::kCameraGuideObjectName);
    Ref<ME::GameObject> platform = MakeGameObject(BuildingController::kPlatformMaterialObjectName);
    Ref<ME::Renderer> platformRenderer = platform->AddComponent<ME::MeshRenderer>();
    platformRenderer->set_material(NewMaterial());

    RunSetupAgain();
    EXPECT_FALSE(guideRenderer->get_enabled());
    EXPECT_EQ(m_Controller->platformMaterialObject, platform);
    EXPECT_FALSE(platform->get_activeSelf());
    EXPECT_EQ(TakeLog(), "");

    // On this platform (the phone player) the flag is not inverted.
    Ref<ME::Material> own = platformRenderer->get_material();
    // Reading the material gave the renderer an instance of its own, apart from the one
    // NewMaterial keeps, so it is handed to TearDown too.
    m_Materials.push_back(own);
    // The flag reaches the material although the set-up has deactivated the object.
    m_Controller->SetPlatformMaterialFlag(true);
    EXPECT_EQ(own->GetFloat(Text(BuildingController::kPlatformFlagProperty)), 1.0f);
    m_Controller->SetPlatformMaterialFlag(false);
    EXPECT_EQ(own->GetFloat(Text(BuildingController::kPlatformFlagProperty)), 0.0f);
    // A null renderer must be accepted; returning without an exception is all this call checks.
    BuildingController::DisableRenderer(nullptr);
}

TEST_F(LevelSetupTest, DrivingRunsStopSnapshotRestoreAndStartInThatOrderAndBuildingStopsTheRunFromAPause)
{
    // 28 registrations, and the stop once more for a pause left for building.
    EXPECT_EQ(m_Machine->GetTransitionListenerCount(), Game::LevelSetup::kRegistrationCount);
    ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::Building));
    // The comparison includes the order, so the same four handlers registered in another order
    // fail here. The states are given as their raw numbers.
    EXPECT_EQ(HandlersFor(2, 4),
              (std::vector<std::string>{"StopSimulation", "TakeSnapshot", "RestoreSnapshot", "StartSimulation"}));
    EXPECT_EQ(HandlersFor(5, 2), (std::vector<std::string>{"StopSimulation", "RestoreSnapshot"}));
    EXPECT_EQ(HandlersFor(2, 3), (std::vector<std::string>{"TakeSnapshot", "StartSimulation"}));

    m_Machine->SetState(LevelState::Driving);
    EXPECT_TRUE(m_Controller->isSimulating);
    EXPECT_FALSE(m_Controller->bridgeModel.IsNull());
    m_Machine->SetState(LevelState::Paused);
    // A pause keeps the run alive; it is the step back to building that ends it.
    EXPECT_TRUE(m_Controller->isSimulating);
    m_Machine->SetState(LevelState::Building);
    EXPECT_FALSE(m_Controller->isSimulating);

    // Disabled, the controller leaves the state machine and the governor runs at its high rate.
    m_Governor->isHigh = false;
    // The governor's flag was cleared just above, so the true read afterwards must come from
    // disabling the controller.
    m_Controller->set_enabled(false);
    // The count falls from the full number of registrations to zero, so each listener on this
    // machine belonged to the controller.
    EXPECT_EQ(m_Machine->GetTransitionListenerCount(), 0);
    EXPECT_TRUE(m_Governor->isHigh);
}

TEST_F(LevelSetupTest, TheMainCameraGivesTheGridPointTheNearPlaneAndThePlatformSwitchsPath)
{
    // Without a camera each frame says so, and nothing else happens.
    FrameworkTest::TakeLog();
    // The log was emptied just before, so the message must come from this one frame.
    Frame();
    EXPECT_TRUE(Contains(FrameworkTest::TakeLog(), "BuildingController: no main camera"));

    Ref<ME::Camera> camera = MakeMainCamera();
    const ME::Vector2 origin = Game::GridMath::GridToScreen(0.0f, 0.0f);
    const ME::Vector2 grid = m_Controller->ScreenToGrid(origin.x, origin.y);
    EXPECT_NEAR(grid.x, 0.0f, 1e-4f);
    EXPECT_NEAR(grid.y, 0.0f, 1e-4f);
    // The origin alone would hide a wrong scale, since zero maps to zero under any factor, and two
    // different coordinates also show swapped axes.
    const ME::Vector2 point = Game::GridMath::GridToScreen(2.0f, 4.0f);
    const ME::Vector2 back = m_Controller->ScreenToGrid(point.x, point.y);
    EXPECT_NEAR(back.x, 2.0f, 1e-3f);
    EXPECT_NEAR(back.y, 4.0f, 1e-3f);

    // The call is static and is given no camera: it has to find the main camera by itself.
    BuildingController::SetNearClipPlane();
    EXPECT_EQ(camera->get_nearClipPlane(), 1.5f);

    // On the phone player the switch is set exactly while the camera renders forward.
    Ref<ME::GameObject> platform = MakeGameObject(BuildingController::kPlatformMaterialObjectName);
    Ref<ME::Renderer> renderer = platform->AddComponent<ME::MeshRenderer>();
    renderer->set_material(NewMaterial());
    // The field is set directly because the set-up, which would find the object by name and
    // deactivate it, does not run again here.
    m_Controller->platformMaterialObject = platform;
    FrameworkTest::TakeLog();
    m_Controller->FrameUpdate();
    // An ASSERT, since the flag checked below is 1 only for the forward path; on another path the
    // remaining checks would say nothing.
    ASSERT_EQ(camera->get_actualRenderingPath(), 1);
    // The renderer's own instance, made by the switch, goes with the test's materials.
    m_Materials.push_back(renderer->get_material());
    EXPECT_EQ(m_Materials.back()->GetFloat(Text(BuildingController::kPlatformFlagProperty)), 1.0f);
    EXPECT_EQ(FrameworkTest::TakeLog(), "");
}

TEST_F(LevelSetupTest, QualityLevelsGiveTheirTierAndTheBrokenPartMode)
{
    struct Case
    {
        QualityLevel level;
        int32_t tier;
        int32_t brokenPartMode;
    };
    // The broken part mode falls as the tier rises, and the two lowest tiers share mode 2: tier 3
    // gives 0, tier 2 gives 1, tiers 1 and 0 give 2.
    const Case cases[] = {
        {QualityLevel::Good, 3, 0},
        {QualityLevel::Simple, 2, 1},
        {QualityLevel::Fast, 1, 2},
        {QualityLevel::Fastest, 0, 2},
    };
    for (const Case& c : cases)
    {
        BuildingController::SetQualityLevelByName(c.level);
        EXPECT_EQ(BuildingController::GetQualityTier(), c.tier) << int(c.level);
        // Cleared in each round, so that the true read below must have been set by
        // ApplyQualityTier, whatever the tier.
        m_Controller->useVertexColours = false;
        m_Controller->ApplyQualityTier();
        EXPECT_EQ(m_Controller->brokenPartMode, c.brokenPartMode) << int(c.level);
        EXPECT_TRUE(m_Controller->useVertexColours);
    }
    // A level outside the project's four is tier 0; a name the engine does not list changes nothing.
    ME::QualitySettings::SetQualityLevel(5, true);
    EXPECT_EQ(BuildingController::GetQualityTier(), 0);
    TakeLog();
    // The value 7 has no name of its own, so the message shows the number, and the level 5 set
    // above stays in force.
    BuildingController::SetQualityLevelByName(QualityLevel(7));
    EXPECT_EQ(ME::QualitySettings::GetQualityLevel(), 5);
    EXPECT_TRUE(Contains(TakeLog(), "No quality level is named 7"));
}

TEST_F(LevelSetupTest, CombinedColliderBoundsStartAtTheObjectAndGrowOverItsChildrensColliders)
{
    Ref<ME::GameObject> root = MakeGameObject("Rock");
    root->get_transform()->set_position(ME::Vector3{1.0f, 0.0f, 0.0f});
    Ref<ME::GameObject> child = MakeGameObject("Boulder", root);
    child->get_transform()->set_position(ME::Vector3{3.0f, 0.0f, 0.0f});
    child->AddComponent(SR::TypeOf<ME::BoxCollider>());
    Frame();
    const ME::Bounds bounds = BuildingController::GetCombinedColliderBounds(root);
    // The box starts as a point at the root, x = 1. The child's unit box around x = 3 covers 2.5
    // to 3.5, so the union runs from 1 to 3.5: the root's position counts although it has no
    // collider.
    EXPECT_NEAR(bounds.BoundsGetMin().x, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.BoundsGetMax().x, 3.5f, 1e-5f);
    EXPECT_NEAR(bounds.BoundsGetMin().y, -0.5f, 1e-5f);

    const ME::Bounds alone = BuildingController::GetCombinedColliderBounds(MakeGameObject("Empty"));
    // Without colliders the starting point is all there is, so the size is zero.
    EXPECT_EQ(alone.BoundsGetSize().x, 0.0f);
}

TEST(CapturedRecordMatch, MatchesRecordsEqualToTheCapturedOneInEitherDirection)
{
    namespace GP = Game::Persistence;
    auto record = [](float ax, float bx) {
        return SR::New<GP::BridgePartRecord>(GP::BridgePartKind(1), GP::BridgePartFlag(0), ax, 0.0f, bx, 0.0f);
    };
    // The captured record runs from x = 0 to x = 2. The same two points swapped still match, while
    // a record that shares only the point at 0 does not.
    Ref<Game::CapturedRecordMatch> match = SR::New<Game::CapturedRecordMatch>(record(0.0f, 2.0f));
    EXPECT_TRUE(match->Matches(record(2.0f, 0.0f)));
    EXPECT_FALSE(match->Matches(record(0.0f, 3.0f)));
}

} // namespace
