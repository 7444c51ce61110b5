/*
 * Runs small scene scripts against a screen and quality levels supplied by the fixture, and reads
 * the effect back from engine state: the quality level, camera lenses, allowed orientations and
 * the animator's play requests. Some scripts are driven by calling Apply or stepping their routine
 * by hand, others by frames or by being enabled. Table-driven tests reuse one script for all their
 * cases, so the starting state is set again before each Apply.
 */
#include "Game/Presentation/SceneSetters.h"
#include "Game/Presentation/VectorUtility.h"
#include "Platform/Host/HostScreen.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/TestSupport/QualityLevels.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using namespace Game::Presentation;
using SR::Ref;

// What the preloader told, in order.
std::vector<float>& Progress()
{
    // Static because the handler is bound to a free function and has no object to keep the values
    // in. It outlives a test, so whoever records must clear it first.
    static std::vector<float> told;
    return told;
}
void RecordProgress(float value)
{
    Progress().push_back(value);
}

// The quotient is rounded, then multiplied by the step: 0.75 / 0.5 = 1.5 goes to 2 and gives 1.0,
// and 1.25 / 0.5 = 2.5 also goes to 2 and gives 1.0. The halves in the table are exact in binary,
// so they are true ties; 2.4 and -0.2 show plain rounding to the nearest multiple.
TEST(VectorUtilityTest, RoundToStepRoundsHalvesToTheEvenMultiple)
{
    struct Case
    {
        float value, step, expected;
    };
    const Case cases[] = {
        {2.5f, 1.0f, 2.0f},  {3.5f, 1.0f, 4.0f},  {-2.5f, 1.0f, -2.0f}, {2.4f, 1.0f, 2.0f},
        {0.75f, 0.5f, 1.0f}, {1.25f, 0.5f, 1.0f}, {7.0f, 2.0f, 8.0f},   {-0.2f, 0.25f, -0.25f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(VectorUtility::RoundToStep(c.value, c.step), c.expected) << c.value << " by " << c.step;
}

// A device screen whose width each test sets; the headless screen comes back after.
class SceneSetterTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The callbacks are lambdas without captures, so the fixture reaches them through this
        // pointer.
        m_Callbacks.userData = this;
        // Reads the member at the time of the call, so a test can change m_Width between cases
        // without registering again.
        m_Callbacks.getWidth = [](void* user) { return static_cast<SceneSetterTest*>(user)->m_Width; };
        m_Callbacks.getHeight = [](void*) { return 400; };
        m_Callbacks.getDPI = [](void*) { return 0.0f; };
        m_Callbacks.isIdleTimerEnabled = [](void*) { return true; };
        m_Callbacks.setIdleTimerEnabled = [](void*, bool) {};
        m_Callbacks.requestSize = [](void*, int32_t, int32_t) {};
        m_Callbacks.getOrientation = [](void*) { return 3; };
        m_Callbacks.requestOrientation = [](void*, int32_t) {};
        m_Callbacks.attemptRotationToDeviceOrientation = [](void*) {};
        // Registered by address, so m_Callbacks must stay in place until TearDown clears the
        // registration; the fixture is destroyed soon after.
        Mirel::Host::SetScreenCallbacks(&m_Callbacks);
        m_Quality.Install();
    }
    void TearDown() override
    {
        Mirel::Host::SetScreenCallbacks(nullptr);
        m_Quality.Uninstall();
        FrameworkTest::TearDown();
    }

    Mirel::Host::ScreenCallbacks m_Callbacks{};
    QualityLevelsInstalled m_Quality;
    int32_t m_Width = 1024;
};

// The limit of 512 is inclusive: level 1 drops to 0 at 512 and stays at 513. Levels 2 and 3 keep
// their level however narrow the screen, even at 100 for level 3, and level 0 stays where it is.
TEST_F(SceneSetterTest, TheQualitySetterDropsToLevelZeroOnlyOnNarrowScreensOfTierOne)
{
    struct Case
    {
        int32_t startLevel;
        int32_t width;
        int32_t expectedLevel;
    };
    // Levels 0 to 3 are the project's four names, tiers 0 to 3.
    const Case cases[] = {
        {1, 512, 0}, {1, 320, 0}, {1, 640, 1}, {1, 513, 1}, {0, 512, 0}, {2, 512, 2}, {3, 100, 3},
    };
    Ref<QualityLevelSetter> setter = AddScript<QualityLevelSetter>(MakeGameObject("Quality"));
    for (const Case& c : cases)
    {
        // An earlier case may have left level 0, which would hide whether this one drops.
        ME::QualitySettings::SetQualityLevel(c.startLevel, false);
        m_Width = c.width;
        setter->Apply();
        EXPECT_EQ(ME::QualitySettings::GetQualityLevel(), c.expectedLevel) << c.startLevel << " at " << c.width;
    }
}

TEST_F(SceneSetterTest, TheShaderPreloaderLeavesMissingShadersEmptyAndNeverDividesByAnEmptyList)
{
    Ref<ShaderPreloader> preloader = AddScript<ShaderPreloader>(MakeGameObject("Preloader"));
    std::vector<float>& progress = Progress();
    Ref<ShaderPreloader::ProgressHandler> handler(ShaderPreloader::ProgressHandler::Bind<&RecordProgress>());
    preloader->add_progressChanged(handler);
    // Steps a new routine to its end without the engine's scheduler. It returns the number of
    // yields, and leaves the progress values of this run alone in the list.
    auto run = [&] {
        progress.clear();
        Ref<System::Collections::IEnumerator> routine = preloader->Preload();
        int yields = 0;
        while (routine->MoveNext())
            ++yields;
        return yields;
    };

    // No list and an empty list: progress 0 only, and no yield.
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(progress, std::vector<float>{0.0f});
    // The materials are an empty array here, not null, even though no name list was ever set.
    EXPECT_EQ(preloader->get_Materials()->GetLength(), 0);
    preloader->shaderNames = ShaderPreloader::NameList::New();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(progress, std::vector<float>{0.0f});

    // Shaders that are not found keep their slots empty; progress still advances, one per yield.
    preloader->shaderNames->Add(Ref<System::String>(System::String::New("Missing/One")));
    preloader->shaderNames->Add(Ref<System::String>(System::String::New("Missing/Two")));
    EXPECT_EQ(run(), 2);
    // Progress is the number of names handled over the total: 0/2, 1/2, 2/2. These are exact
    // floats, so plain equality holds.
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    ASSERT_EQ(preloader->get_Materials()->GetLength(), 2);
    EXPECT_TRUE((*preloader->get_Materials())[0].IsNull());
    EXPECT_TRUE((*preloader->get_Materials())[1].IsNull());
    preloader->remove_progressChanged(handler);
}

TEST_F(SceneSetterTest, TheLensCopierCopiesTheParentsLensOnceAndOnlyOnce)
{
    Ref<ME::GameObject> parent = MakeGameObject("Parent");
    Ref<ME::Camera> source = SR::RefCast<ME::Camera>(parent->AddComponent(SR::TypeOf<ME::Camera>()));
    source->set_nearClipPlane(0.5f);
    source->set_farClipPlane(250.0f);
    source->set_fieldOfView(40.0f);
    Ref<ME::GameObject> child = MakeGameObject("Child");
    // Parented before the copier is added, so the parent's camera is there from the copier's first
    // step.
    child->get_transform()->SetParent(parent->get_transform(), false);
    Ref<ME::Camera> camera = SR::RefCast<ME::Camera>(child->AddComponent(SR::TypeOf<ME::Camera>()));
    Ref<ParentCameraLensCopier> copier = AddScript<ParentCameraLensCopier>(child);
    Frames(2);
    EXPECT_TRUE(copier->get_Done());
    EXPECT_FLOAT_EQ(camera->get_nearClipPlane(), 0.5f);
    EXPECT_FLOAT_EQ(camera->get_farClipPlane(), 250.0f);
    EXPECT_FLOAT_EQ(camera->get_fieldOfView(), 40.0f);
    // Later changes of the parent's lens are not followed.
    source->set_fieldOfView(70.0f);
    Frames(1);
    // Still the 40 copied before, not the parent's new 70.
    EXPECT_FLOAT_EQ(camera->get_fieldOfView(), 40.0f);

    // Without a parent camera it is done all the same and leaves its own lens.
    Ref<ME::GameObject> lone = MakeGameObject("Lone");
    Ref<ME::Camera> own = SR::RefCast<ME::Camera>(lone->AddComponent(SR::TypeOf<ME::Camera>()));
    own->set_fieldOfView(33.0f);
    Ref<ParentCameraLensCopier> idle = AddScript<ParentCameraLensCopier>(lone);
    Frames(2);
    // Done means the attempt was made, not that a lens was copied.
    EXPECT_TRUE(idle->get_Done());
    EXPECT_FLOAT_EQ(own->get_fieldOfView(), 33.0f);
}

TEST_F(SceneSetterTest, TheOrientationSetterAllowsItsModesRotationsAndOtherModesChangeNothing)
{
    struct Case
    {
        int32_t mode;
        bool skip;
        bool portrait;
        bool landscape;
        bool changes;
    };
    // Mode 1 allows landscape, 2 portrait and 3 both; 0 and 4 are no modes and leave the screen
    // alone. The last row shows skip winning over a valid mode. Where changes is false the
    // portrait and landscape columns are not read.
    const Case cases[] = {
        {1, false, false, true, true},   {2, false, true, false, true},   {3, false, true, true, true},
        {0, false, false, false, false}, {4, false, false, false, false}, {3, true, false, false, false},
    };
    Ref<ScreenOrientationSetter> setter = AddScript<ScreenOrientationSetter>(MakeGameObject("Orientation"));
    ScreenManager& screen = *GetScreenManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // A state no mode makes: only portrait upside down allowed, nothing requested.
        ME::Screen::set_orientation(ME::ScreenOrientation::Portrait);
        ME::Screen::set_autorotateToPortrait(false);
        ME::Screen::set_autorotateToPortraitUpsideDown(true);
        ME::Screen::set_autorotateToLandscapeLeft(false);
        ME::Screen::set_autorotateToLandscapeRight(false);
        // Taken after the start state is set, so that a case without effect is compared with that
        // state and not with the previous case's result.
        const uint32_t before = screen.GetAllowedOrientations();
        const int32_t requestedBefore = screen.GetRequestedOrientation();
        setter->skip = c.skip;
        setter->orientationMode = c.mode;
        setter->Apply();
        if (!c.changes)
        {
            EXPECT_EQ(screen.GetAllowedOrientations(), before);
            EXPECT_EQ(screen.GetRequestedOrientation(), requestedBefore);
            continue;
        }
        EXPECT_EQ(screen.IsOrientationAllowed(int32_t(ME::ScreenOrientation::Portrait)), c.portrait);
        // Both portrait directions go together. In the start state they differ, so portrait modes
        // must switch one on and mode 1 must switch one off.
        EXPECT_EQ(screen.IsOrientationAllowed(int32_t(ME::ScreenOrientation::PortraitUpsideDown)), c.portrait);
        EXPECT_EQ(screen.IsOrientationAllowed(int32_t(ME::ScreenOrientation::LandscapeLeft)), c.landscape);
        EXPECT_EQ(screen.IsOrientationAllowed(int32_t(ME::ScreenOrientation::LandscapeRight)), c.landscape);
        // The host's orientation callbacks do nothing, so this reads what the screen manager
        // itself recorded.
        EXPECT_EQ(screen.GetRequestedOrientation(), int32_t(ME::ScreenOrientation::AutoRotation));
    }
}

// The state player on an interface element (a rect transform) asks its animator for the state at
// every enable, on the engine's default layer and time; on a plain object it asks nothing.
TEST_F(SceneSetterTest, TheAnimatorStatePlayerPlaysItsStateOnlyOnAnInterfaceElement)
{
    // Hashed from the player's own constant, so the expectation follows if the state's name
    // changes.
    const int32_t state = ::Animator::StringToHash(AnimatorStatePlayer::kStateName,
                                                   std::char_traits<char>::length(AnimatorStatePlayer::kStateName));
    for (const bool element : {true, false})
    {
        SCOPED_TRACE(element ? "interface element" : "plain object");
        ::GameObject& made = CreateGameObject("Element", element ? "RectTransform" : "Transform", "Animator", nullptr);
        // Created directly and not through MakeGameObject, so its id is entered here by hand.
        m_Made.push_back(made.GetInstanceID());
        Ref<ME::GameObject> object = Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&made));
        // The animator is already on the object, since adding the script enables it and the
        // request is made right then, without a frame.
        AddScript<AnimatorStatePlayer>(object);
        // A reference to the animator's own list, so the later checks see new requests without
        // fetching it again.
        const std::vector<::Animator::PlayRequest>& requests = made.QueryComponent<::Animator>()->GetPlayRequests();
        if (!element)
        {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].stateNameHash, state);
        EXPECT_EQ(requests[0].layer, ::Animator::kAnyLayer);
        EXPECT_EQ(requests[0].normalizedTime, ::Animator::kKeepTime);
        // Another state asked for meanwhile; shown again, the player's state replaces it.
        made.QueryComponent<::Animator>()->Play(state + 1, ::Animator::kAnyLayer, 0.0f);
        // Hiding and showing triggers another enable, the moment at which the player asks again.
        object->SetActive(false);
        object->SetActive(true);
        // Still one entry: the new request took the place of the pending one. Had the player asked
        // only at its first enable, the hash would still be state + 1.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].stateNameHash, state);
    }
    // Covers both passes, so the plain object is passed over without a message.
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
