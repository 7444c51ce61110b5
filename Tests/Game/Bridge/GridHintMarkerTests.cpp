#include "Game/Bridge/EditorIconMarker.h"
#include "Game/Bridge/GridHintMarker.h"
#include "Platform/Tween/TweenRegistry.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Tween/TweenKit.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
namespace ME = MirelEngine;
namespace MT = MirelTween;
using Mirel::ScriptRuntime::Ref;
using ME::Vector3;

// The marker with its two targets, apart from each other and from the origin, on the framework's
// headless engine; the tween kit cleared around every test, its runner object destroyed.
class GridHintMarkerTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        MT::TweenKit::Clear();
        m_First = Place("First", Vector3{1.0f, 2.0f, 3.0f});
        m_Second = Place("Second", Vector3{-4.0f, 0.5f, 0.0f});
        m_Marker = AddScript<Game::GridHintMarker>(MakeGameObject("Hint"));
        m_Marker->target = m_First;
        m_Marker->secondTarget = m_Second;
    }
    void TearDown() override
    {
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(MT::TweenKit::runner.Get())))
            ME::Object::DestroyImmediate(Ref<ME::Object>(MT::TweenKit::runner->get_gameObject().Get()), false);
        MT::TweenKit::Clear();
        FrameworkTest::TearDown();
    }

    // The marker's start in a frame whose runner step advances nothing, then the runner held, so
    // that the test steps the kit by whole sixtieths of a second.
    void StartHeld()
    {
        Mirel::Tween::SetTweenDefaults({0.0f, true, true});
        Frame();
        ASSERT_TRUE(ME::EngineObjectIsAlive(Ref<ME::Object>(MT::TweenKit::runner.Get())));
        MT::TweenKit::runner->set_enabled(false);
        Mirel::Tween::ResetTweenDefaults();
    }
    static void Step(int sixtieths)
    {
        for (int i = 0; i < sixtieths; ++i)
            MT::TweenKit::Update(1.0f / 60.0f);
    }

    Ref<ME::Transform> Place(const char* name, Vector3 position)
    {
        Ref<ME::Transform> transform = MakeGameObject(name)->get_transform();
        transform->set_position(position);
        return transform;
    }
    static void ExpectAt(const Ref<ME::Transform>& transform, Vector3 expected)
    {
        const Vector3 actual = transform->get_position();
        EXPECT_NEAR(actual.x, expected.x, 1e-3f);
        EXPECT_NEAR(actual.y, expected.y, 1e-3f);
        EXPECT_NEAR(actual.z, expected.z, 1e-3f);
    }

    Ref<ME::Transform> m_First;
    Ref<ME::Transform> m_Second;
    Ref<Game::GridHintMarker> m_Marker;
};

// Both targets are one grid cell away, (-2, 2, 0) in world units, after a second of the kit's time
// and back where they started after two, and halfway between on the way; the kit keeps the
// settings the marker started it with, and its runner steps it by each frame's time.
TEST_F(GridHintMarkerTest, BothTargetsMoveOneGridCellAndBackEverySecond)
{
    StartHeld();
    ExpectAt(m_First, Vector3{1.0f, 2.0f, 3.0f});
    ExpectAt(m_Second, Vector3{-4.0f, 0.5f, 0.0f});
    EXPECT_TRUE(Mirel::Tween::IsTweenKitInitialised());
    EXPECT_EQ(Mirel::Tween::GetKitSettings(),
              (Mirel::Tween::KitSettings{false, true, Mirel::Tween::LogBehaviour::ErrorsOnly}));
    EXPECT_EQ(MT::TweenKit::get_liveCount(), 2);

    Step(60);
    ExpectAt(m_First, Vector3{-1.0f, 4.0f, 3.0f});
    ExpectAt(m_Second, Vector3{-6.0f, 2.5f, 0.0f});
    Step(30);
    ExpectAt(m_First, Vector3{0.0f, 3.0f, 3.0f});
    ExpectAt(m_Second, Vector3{-5.0f, 1.5f, 0.0f});
    Step(30);
    ExpectAt(m_First, Vector3{1.0f, 2.0f, 3.0f});
    ExpectAt(m_Second, Vector3{-4.0f, 0.5f, 0.0f});
    // Endless: still running, and away again a second later.
    Step(60);
    ExpectAt(m_First, Vector3{-1.0f, 4.0f, 3.0f});
    EXPECT_EQ(MT::TweenKit::get_liveCount(), 2);

    // Half a second back, then one frame of the runner on its way home.
    Step(30);
    MT::TweenKit::runner->set_enabled(true);
    Frame();
    const float moved = 2.0f * ME::Time::get_deltaTime();
    EXPECT_GT(moved, 0.0f);
    ExpectAt(m_First, Vector3{0.0f + moved, 3.0f - moved, 3.0f});
    EXPECT_EQ(TakeLog(), "");
}

// In safe mode a target destroyed while its tween runs ends that tween without a word, whether
// the tween moves the transform itself or goes through the setter; the other goes on.
TEST_F(GridHintMarkerTest, ADestroyedTargetEndsOnlyItsOwnTweenQuietly)
{
    for (bool destroyFirst : {true, false})
    {
        SCOPED_TRACE(destroyFirst ? "position tween" : "setter tween");
        TearDown();
        SetUp();
        StartHeld();
        Step(30);
        const Ref<ME::Transform> gone = destroyFirst ? m_First : m_Second;
        const Ref<ME::Transform> kept = destroyFirst ? m_Second : m_First;
        const Vector3 keptStart = destroyFirst ? Vector3{-4.0f, 0.5f, 0.0f} : Vector3{1.0f, 2.0f, 3.0f};
        ME::Object::DestroyImmediate(Ref<ME::Object>(gone->get_gameObject().Get()), false);
        Step(1);
        EXPECT_EQ(MT::TweenKit::get_liveCount(), 1);
        Step(29);
        ExpectAt(kept, Vector3{keptStart.x - 2.0f, keptStart.y + 2.0f, keptStart.z});
        EXPECT_EQ(TakeLog(), "");
    }
}

// The editor icon's name is the prefix and the kind's name, or its number for a value without a
// name; drawing it in the player does nothing and logs nothing.
TEST_F(GridHintMarkerTest, TheEditorIconIsNamedByPrefixAndKind)
{
    struct Case
    {
        Game::EditorIconKind kind;
        const char* expected;
    };
    for (const Case& c : {Case{Game::EditorIconKind::Anchor, "MirelEditorIcon_Anchor"},
                          Case{Game::EditorIconKind::Goal, "MirelEditorIcon_Goal"},
                          Case{static_cast<Game::EditorIconKind>(9), "MirelEditorIcon_9"}})
        EXPECT_EQ(Game::EditorIconMarker::IconName(c.kind)->ToUTF8(), c.expected);
    Ref<Game::EditorIconMarker> marker = AddScript<Game::EditorIconMarker>(MakeGameObject("Anchor"));
    marker->OnDrawGizmos();
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
