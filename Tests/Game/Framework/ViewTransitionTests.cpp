/*
 * Drives views through show and hide transitions played by legacy animation players, and checks
 * the object's position, the view's animating state and the player's states. The fixture builds
 * clips whose x value tells how far a clip has played, so a position shows which clip drives the
 * object and at what time. MakeView assembles an inactive object, lets the test configure the
 * player, then wakes it and runs the set-up before anything is requested. Tests then start
 * transitions through the view or directly on the player, and step frames to watch them end.
 */
#include "Game/Framework/Components/ClipNamePair.h"
#include "Game/Framework/Components/Transitions/LegacyAnimationPlayers.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/UI/UIView.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Animation/Animation.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Tarnwell::OptionalBool;

class ViewTransitionsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void TearDown() override
    {
        FrameworkTest::TearDown();
        // Only ids are kept, so a clip that the base tear-down already destroyed is not found here
        // and is skipped, not destroyed a second time.
        for (InstanceID id : m_Clips)
            if (::Object* clip = FindObjectInInstanceIDMap(id))
                DestroySingleObject(clip);
    }
    // A legacy clip of the given length on the animated object itself: x runs from `from` to
    // `from + length` while y stays at `y`.
    Ref<ME::AnimationClip> Clip(const char* name, float length, float from, float y, int32_t wrapMode = 0)
    {
        auto* clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName(name);
        clip->SetLegacy(true);
        clip->SetWrapMode(wrapMode);
        Vector3Curve curve;
        curve.path = "";
        AnimationCurveVec3::Keyframe first(0.0f, Vector3f(from, y, 0.0f));
        AnimationCurveVec3::Keyframe last(length, Vector3f(from + length, y, 0.0f));
        // Both slopes are 1 unit a second, which matches the keys' own rise of length over length,
        // so x is from plus the seconds played. Half a second into a clip from 10, x is 10.5.
        first.outSlope = Vector3f(1.0f, 0.0f, 0.0f);
        last.inSlope = Vector3f(1.0f, 0.0f, 0.0f);
        curve.curve.AddKey(first);
        curve.curve.AddKey(last);
        clip->GetPositionCurves().push_back(curve);
        clip->InitializeAfterLoad(0);
        m_Clips.push_back(clip->GetInstanceID());
        return Ref<ME::AnimationClip>::FromObject(ObjectToScriptingObject(clip));
    }
    // A view whose own object carries the animation component, with an idle default clip when
    // asked, and the player the configure step adds before the object wakes.
    template <class Player, class Configure>
    Ref<Player> MakeView(bool idle, Configure configure)
    {
        m_Object = MakeGameObject("View");
        MakeGameObject("Content", m_Object);
        // The object stays inactive while components are added and fields are set, so the player
        // wakes with its clips already assigned.
        m_Object->SetActive(false);
        m_View = AddScript<Tarnwell::UIView>(m_Object);
        Ref<ME::Animation> animation = SR::RefCast<ME::Animation>(m_Object->AddComponent(SR::TypeOf<ME::Animation>()));
        if (idle)
        {
            // Its y of 5 sets the idle clip apart from the transition clips, which the tests here
            // keep at y = 0.
            Ref<ME::AnimationClip> clip = Clip("Idle", 1.0f, 0.0f, 5.0f, 2);
            animation->AddClip(clip, clip->get_name());
            animation->set_clip(clip);
        }
        animation->set_playAutomatically(idle);
        Ref<Player> player = AddScript<Player>(m_Object);
        configure(*player);
        m_Object->SetActive(true);
        // Deferred calls and one frame run before the first visibility request, so the request
        // meets a player whose set-up has had its chance to finish.
        Tarnwell::DeferredCallQueue::Drain();
        Frame();
        // The first request only sets the state.
        m_View->SetVisible(OptionalBool::Of(false));
        return player;
    }
    // Clips move the view's own object, not its Content child, so this is the animated value.
    ME::Vector3 Position() { return m_Object->get_transform()->get_localPosition(); }
    // Frames until the view counts no running transition, at most the limit.
    int FramesWhileAnimating(int limit)
    {
        // The limit keeps a transition that never ends from hanging the test. A result equal to
        // the limit may mean the view is still animating, so callers check against a smaller
        // number.
        int frames = 0;
        while (m_View->get_IsAnimating() && frames < limit)
        {
            Frame();
            ++frames;
        }
        return frames;
    }

    std::vector<InstanceID> m_Clips;
    Ref<ME::GameObject> m_Object;
    Ref<Tarnwell::UIView> m_View;
};

TEST_F(ViewTransitionsTest, AShowClipPlaysForItsLengthThenTheIdleAnimationRuns)
{
    Ref<Tarnwell::LegacyAnimationPlayer> player = MakeView<Tarnwell::LegacyAnimationPlayer>(
        true, [&](Tarnwell::LegacyAnimationPlayer& p) { p.showClip = Clip("Show", 0.5f, 10.0f, 0.0f); });
    ASSERT_TRUE(ME::TrackedNativeReferenceIsAlive(Ref<ME::TrackedNativeReference>(player->get_IdleState().Get())));
    Ref<ME::Animation> animation = player->GetComponent<ME::Animation>();
    // MakeView turned automatic play on and set a clip on this component; after the set-up the
    // component is disabled and both settings are cleared, while the idle state lives on.
    EXPECT_FALSE(animation->get_enabled());
    EXPECT_FALSE(animation->get_playAutomatically());
    EXPECT_TRUE(animation->get_clip().IsNull());

    m_View->SetVisible(OptionalBool::Of(true));
    ASSERT_TRUE(m_View->get_IsAnimating());
    Frames(10);
    EXPECT_GT(Position().x, 10.0f);
    EXPECT_LT(Position().x, 10.5f);
    // The ten frames already stepped are added so the count runs from the request. At 60 frames a
    // second the 0.5 s clip takes 30 frames, inside the bounds of 28 to 34.
    const int frames = 10 + FramesWhileAnimating(100);
    EXPECT_GE(frames, 28);
    EXPECT_LE(frames, 34);
    EXPECT_TRUE(m_View->get_IsShown());
    // The idle clip (y = 5) now drives the object, and goes on.
    Frames(3);
    EXPECT_FLOAT_EQ(Position().y, 5.0f);
    // The idle clip lasts a second, so the few frames sampled stay well short of its end and x can
    // only rise.
    const float before = Position().x;
    Frames(3);
    EXPECT_GT(Position().x, before);
}

TEST_F(ViewTransitionsTest, ADirectionWithoutAClipPlaysAndCountsNothing)
{
    Ref<Tarnwell::LegacyAnimationPlayer> player = MakeView<Tarnwell::LegacyAnimationPlayer>(
        false, [&](Tarnwell::LegacyAnimationPlayer& p) { p.hideClip = Clip("Hide", 0.25f, 20.0f, 0.0f); });
    // Without automatic play there is no idle state.
    EXPECT_FALSE(ME::TrackedNativeReferenceIsAlive(Ref<ME::TrackedNativeReference>(player->get_IdleState().Get())));
    // No show clip was assigned, so this request must neither start a state nor raise the view's
    // count of transitions.
    player->Play(true);
    EXPECT_FALSE(m_View->get_IsAnimating());
    EXPECT_TRUE(player->get_CurrentState().IsNull());
    // Hiding plays to its end and ends the transition once.
    player->Play(false);
    EXPECT_TRUE(m_View->get_IsAnimating());
    EXPECT_LT(FramesWhileAnimating(100), 20);
    // The clip ends at 20 + 0.25. The tolerance is a little more than x moves in one frame at 60
    // frames a second, about 0.017.
    EXPECT_NEAR(Position().x, 20.25f, 0.02f);
    EXPECT_FALSE(player->get_running());
}

TEST_F(ViewTransitionsTest, FinishJumpsToTheEndPoseOrTheHidesFirstFrame)
{
    // Where finishing a hide must leave x: at the show clip's last key when there is one (10 +
    // 0.5), else at the hide clip's first key (20).
    struct Case
    {
        bool withShow;
        float x;
    };
    for (const Case& c : {Case{true, 10.5f}, Case{false, 20.0f}})
    {
        SCOPED_TRACE(c.withShow);
        // Each round replaces m_Object and m_View, so the checks below read this round's view.
        Ref<Tarnwell::LegacyAnimationPlayer> player =
            MakeView<Tarnwell::LegacyAnimationPlayer>(false, [&](Tarnwell::LegacyAnimationPlayer& p) {
                if (c.withShow)
                    p.showClip = Clip("Show", 0.5f, 10.0f, 0.0f);
                p.hideClip = Clip("Hide", 0.5f, 20.0f, 0.0f);
            });
        player->Play(false);
        // Five frames in, x has left 20 by far more than the 1e-4 tolerance, so a Finish that left
        // the pose alone would fail both cases.
        Frames(5);
        player->Finish();
        EXPECT_FALSE(m_View->get_IsAnimating());
        EXPECT_NEAR(Position().x, c.x, 1e-4f);
        // The pose must also hold afterwards, with nothing still driving the object.
        Frames(5);
        EXPECT_NEAR(Position().x, c.x, 1e-4f);
    }
}

TEST_F(ViewTransitionsTest, ACancelledOrRestartedTransitionEndsOnceForEachStart)
{
    Ref<Tarnwell::LegacyAnimationPlayer> player =
        MakeView<Tarnwell::LegacyAnimationPlayer>(false, [&](Tarnwell::LegacyAnimationPlayer& p) {
            p.showClip = Clip("Show", 0.5f, 10.0f, 0.0f);
            p.hideClip = Clip("Hide", 0.5f, 20.0f, 0.0f);
        });
    player->Play(true);
    Frames(3);
    // Restarting ends the show's transition and begins the hide's, leaving one running. Were the
    // first never ended, the view would still be animating after Cancel.
    player->Play(false);
    Frames(3);
    EXPECT_TRUE(m_View->get_IsAnimating());
    player->Cancel();
    EXPECT_FALSE(m_View->get_IsAnimating());
    EXPECT_TRUE(player->get_CurrentState().IsNull());
    // Cancel leaves the object where it stood, so the comparison is exact: no later frame may
    // write the position.
    const float x = Position().x;
    Frames(5);
    EXPECT_EQ(Position().x, x);
}

TEST_F(ViewTransitionsTest, AClipAlreadyUnderAGeneratedNameFailsTheSetUp)
{
    // Built by hand instead of through MakeView, since the set-up is meant to fail and no
    // visibility request should follow it.
    m_Object = MakeGameObject("View");
    m_Object->SetActive(false);
    AddScript<Tarnwell::UIView>(m_Object);
    Ref<ME::Animation> animation = SR::RefCast<ME::Animation>(m_Object->AddComponent(SR::TypeOf<ME::Animation>()));
    Ref<ME::AnimationClip> show = Clip("Show", 0.5f, 0.0f, 0.0f);
    Ref<Tarnwell::LegacyAnimationPlayer> player = AddScript<Tarnwell::LegacyAnimationPlayer>(m_Object);
    player->showClip = show;
    player->hideClip = show;
    m_Object->SetActive(true);
    Tarnwell::DeferredCallQueue::Drain();
    Frame();
    // Both land on layer 1 under the same name.
    EXPECT_EQ(player->injectionState, int32_t(Tarnwell::OperationState::Failed));
    // The failure reaches the test as a state and a logged exception, not as a C++ exception
    // thrown out of the frame.
    EXPECT_NE(TakeLog().find("InvalidOperationException"), std::string::npos);
    (void)animation;
}

TEST_F(ViewTransitionsTest, TheNamedPlayerPlaysTheClipsItsNamePairNames)
{
    Ref<Tarnwell::NamedLegacyAnimationPlayer> player =
        MakeView<Tarnwell::NamedLegacyAnimationPlayer>(false, [&](Tarnwell::NamedLegacyAnimationPlayer& p) {
            // The pair sits on the player's own object and is never handed over; the player finds
            // it, as the later use of nameSource shows.
            Ref<Tarnwell::ClipNamePair> names = AddScript<Tarnwell::ClipNamePair>(p.get_gameObject());
            names->showName = System::String::New("Wide");
            names->hideName = System::String::New("Out");
            using Entries = SR::ManagedArray<Ref<Tarnwell::NamedClip>>;
            // The entries cover a name used twice, a name without a clip, and a name that is not
            // chosen until the end of the test.
            p.clipEntries = Ref<Entries>(Entries::New(4));
            (*p.clipEntries)[0] = SR::New<Tarnwell::NamedClip>(System::String::New("Wide"), Clip("A", 0.5f, 10.0f, 0.0f));
            (*p.clipEntries)[1] = SR::New<Tarnwell::NamedClip>(System::String::New("Out"), Ref<ME::AnimationClip>());
            (*p.clipEntries)[2] = SR::New<Tarnwell::NamedClip>(System::String::New("Wide"), Clip("B", 0.5f, 30.0f, 0.0f));
            (*p.clipEntries)[3] = SR::New<Tarnwell::NamedClip>(System::String::New("Narrow"), Clip("C", 0.5f, 50.0f, 0.0f));
        });
    // The hide name matches an entry, but that entry's clip is null, so no hide state is made.
    EXPECT_TRUE(player->get_HideState().IsNull());
    m_View->SetVisible(OptionalBool::Of(true));
    EXPECT_LT(FramesWhileAnimating(100), 40);
    // The later "Wide" entry won.
    EXPECT_NEAR(Position().x, 30.5f, 0.02f);
    // Picked again before every play: a changed name takes effect at the next one.
    player->nameSource->showName = System::String::New("Narrow");
    player->Play(true);
    EXPECT_LT(FramesWhileAnimating(100), 40);
    // Clip C runs from 50 for 0.5 s. Had the old name been kept, x would have ended at 30.5 again.
    EXPECT_NEAR(Position().x, 50.5f, 0.02f);
}

} // namespace
