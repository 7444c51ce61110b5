#include "Platform/Tween/TweenRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Tween/TweenKit.h"
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace tween_kit_tests
{
namespace
{
namespace ME = MirelEngine;
namespace MT = MirelTween;
using ME::Vector3;
using Mirel::ScriptRuntime::Ref;

// Transforms moved by the scripts' tween kit, stepped by hand; the kit cleared and its runner
// object destroyed around every test.
class ScriptTweenKitTest : public testing::Test
{
protected:
    void SetUp() override { MT::TweenKit::Clear(); }
    void TearDown() override
    {
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(MT::TweenKit::runner.Get())))
            ME::Object::DestroyImmediate(Ref<ME::Object>(MT::TweenKit::runner->get_gameObject().Get()), false);
        MT::TweenKit::Clear();
        for (InstanceID id : m_Made)
        {
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        }
    }

    Ref<ME::Transform> Make(const char* name, Vector3 position)
    {
        GameObject& gameObject = CreateGameObjectFromScript(name);
        m_Made.push_back(gameObject.GetInstanceID());
        Ref<ME::Transform> transform =
            Ref<ME::Transform>::FromObject(ObjectToScriptingObject(&gameObject.GetTransform()));
        transform->set_position(position);
        return transform;
    }
    static void ExpectAt(const Ref<ME::Transform>& transform, Vector3 expected)
    {
        const Vector3 actual = transform->get_position();
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    }

    std::vector<InstanceID> m_Made;
};

// A from-relative slide on unscaled time, eased in after a delay, as a view's show runs it: it
// shows the far end at once, holds it through the delay while the game is paused, and comes back
// to rest; an out-eased hide on scaled time waits for the game's time.
TEST_F(ScriptTweenKitTest, FromRelativeDelayedEasedSlideOnUnscaledTime)
{
    Ref<ME::Transform> shown = Make("Shown", Vector3{1.0f, 2.0f, 0.0f});
    Ref<ME::Transform> hidden = Make("Hidden", Vector3{0.0f, 0.0f, 0.0f});
    Ref<MT::Tweener> show = MT::TweenKit::Move(shown, Vector3{0.0f, 200.0f, 0.0f}, 1.0f)
                                ->From(true)
                                ->SetEase(MT::Ease::InQuad)
                                ->SetDelay(0.5f)
                                ->SetUpdate(true);
    MT::TweenKit::Move(hidden, Vector3{0.0f, 100.0f, 0.0f}, 1.0f)->SetRelative(true)->SetEase(MT::Ease::OutQuad);

    // The far end is applied with the first step, which is still inside the delay.
    MT::TweenKit::UpdateFrame(0.0f, 0.25f);
    ExpectAt(shown, Vector3{1.0f, 202.0f, 0.0f});
    ExpectAt(hidden, Vector3{0.0f, 0.0f, 0.0f});
    MT::TweenKit::UpdateFrame(0.0f, 0.75f);
    // Half a second played: 202 - 200 * 0.5^2.
    ExpectAt(shown, Vector3{1.0f, 152.0f, 0.0f});
    MT::TweenKit::UpdateFrame(0.5f, 0.5f);
    ExpectAt(shown, Vector3{1.0f, 2.0f, 0.0f});
    // 100 * (1 - 0.5^2).
    ExpectAt(hidden, Vector3{0.0f, 75.0f, 0.0f});
    EXPECT_TRUE(show->IsActive());
    MT::TweenKit::UpdateFrame(0.5f, 0.5f);
    EXPECT_FALSE(show->IsActive());
    ExpectAt(hidden, Vector3{0.0f, 100.0f, 0.0f});

    // Settings on a tween that is gone do nothing.
    show->SetEase(MT::Ease::OutQuad)->SetDelay(1.0f)->From(false)->SetUpdate(false);
    EXPECT_FALSE(show->IsActive());
}
// The completion callback runs once, in the update that completes the tween, with its last value
// applied; a killed tween never calls back, also when an earlier callback of the same update
// killed it.
TEST_F(ScriptTweenKitTest, CompletionCallbacksRunOnceAfterTheLastValueAndNeverWhenKilled)
{
    Ref<ME::Transform> first = Make("First", Vector3{0.0f, 0.0f, 0.0f});
    Ref<ME::Transform> second = Make("Second", Vector3{0.0f, 0.0f, 0.0f});
    Ref<ME::Transform> killed = Make("Killed", Vector3{0.0f, 0.0f, 0.0f});
    std::vector<float> calls;
    Ref<MT::Tweener> later;
    MT::TweenKit::Move(first, Vector3{1.0f, 0.0f, 0.0f}, 0.5f)
        ->OnComplete(Ref<MT::TweenCallback>(MT::TweenCallback::FromLambda([&] {
            calls.push_back(first->get_position().x);
            later->Kill();
        })));
    later = MT::TweenKit::Move(second, Vector3{2.0f, 0.0f, 0.0f}, 0.5f);
    later->OnComplete(Ref<MT::TweenCallback>(MT::TweenCallback::FromLambda([&] { calls.push_back(2.0f); })));
    Ref<MT::Tweener> early = MT::TweenKit::Move(killed, Vector3{1.0f, 0.0f, 0.0f}, 0.25f);
    early->OnComplete(Ref<MT::TweenCallback>(MT::TweenCallback::FromLambda([&] { calls.push_back(-1.0f); })));
    early->Kill();

    MT::TweenKit::Update(0.25f);
    EXPECT_TRUE(calls.empty());
    ExpectAt(killed, Vector3{0.0f, 0.0f, 0.0f});
    MT::TweenKit::Update(0.25f);
    // The first tween saw its final value; the second, completed in the same update but killed by
    // that callback, never called back.
    EXPECT_EQ(calls, (std::vector<float>{1.0f}));
    EXPECT_FALSE(later->IsActive());

    // A tween kept after completing calls back only once.
    calls.clear();
    Mirel::Tween::SetTweenDefaults({1.0f, false, true});
    Ref<ME::Transform> kept = Make("Kept", Vector3{0.0f, 0.0f, 0.0f});
    MT::TweenKit::Move(kept, Vector3{3.0f, 0.0f, 0.0f}, 0.25f)
        ->OnComplete(Ref<MT::TweenCallback>(MT::TweenCallback::FromLambda([&] { calls.push_back(3.0f); })));
    for (int i = 0; i < 3; ++i)
        MT::TweenKit::Update(0.25f);
    EXPECT_EQ(calls, (std::vector<float>{3.0f}));
}
// A turn tweens the Euler angles from the present ones and leaves the position to a move of the
// same transform.
TEST_F(ScriptTweenKitTest, RotateTurnsFromThePresentAnglesBesideAMove)
{
    Ref<ME::Transform> turned = Make("Turned", Vector3{1.0f, 0.0f, 0.0f});
    turned->set_rotation(ME::QuaternionEuler(0.0f, 0.0f, 30.0f));
    MT::TweenKit::Rotate(turned, Vector3{0.0f, 0.0f, 130.0f}, 1.0f);
    MT::TweenKit::Move(turned, Vector3{3.0f, 0.0f, 0.0f}, 1.0f);
    MT::TweenKit::Update(0.5f);
    EXPECT_NEAR(turned->get_rotation().QuaternionGetEulerAngles().z, 80.0f, 1e-2f);
    ExpectAt(turned, Vector3{2.0f, 0.0f, 0.0f});
    MT::TweenKit::Update(0.5f);
    EXPECT_NEAR(turned->get_rotation().QuaternionGetEulerAngles().z, 130.0f, 1e-2f);
    ExpectAt(turned, Vector3{3.0f, 0.0f, 0.0f});
}
// A sequence's moves start from where the transform is when the timeline reaches them, a move
// waiting for its place leaves the transform to the others, and a yoyo pass runs them all back.
TEST_F(ScriptTweenKitTest, ASequencesMovesStartWhereTheTargetIsWhenReachedAndRunBackOnAYoyo)
{
    Ref<ME::Transform> moved = Make("Moved", Vector3{0.0f, 0.0f, 0.0f});
    Ref<MT::Tweener> across = MT::TweenKit::Move(moved, Vector3{2.0f, 0.0f, 0.0f}, 1.0f);
    Ref<MT::Tweener> up = MT::TweenKit::Move(moved, Vector3{2.0f, 3.0f, 0.0f}, 1.0f);
    int completions = 0;
    up->OnComplete(Ref<MT::TweenCallback>(MT::TweenCallback::FromLambda([&] { ++completions; })));
    Ref<MT::Tweener> sequence = MT::TweenKit::Sequence()->Append(across)->Append(up);
    sequence->SetLoops(2, MT::LoopType::Yoyo)
        ->OnComplete(Ref<MT::TweenCallback>(MT::TweenCallback::FromLambda([&] { completions += 10; })));

    const Vector3 path[] = {{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {2.0f, 1.5f, 0.0f}, {2.0f, 3.0f, 0.0f},
                            {2.0f, 1.5f, 0.0f}, {2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Vector3& at : path)
    {
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
        MT::TweenKit::Update(0.5f);
        ExpectAt(moved, at);
    }
    // The sequence's callback, not its child's.
    EXPECT_EQ(completions, 10);
    MT::TweenKit::Update(0.5f);
    EXPECT_FALSE(sequence->IsActive());
    EXPECT_FALSE(up->IsActive());
    // A tween that cannot be placed (already in a sequence) leaves the sequence as it was.
    Ref<MT::Tweener> other = MT::TweenKit::Sequence();
    Ref<MT::Tweener> lone = MT::TweenKit::Move(moved, Vector3{5.0f, 0.0f, 0.0f}, 1.0f);
    other->Append(lone);
    MT::TweenKit::Sequence()->Append(lone);
    MT::TweenKit::Update(0.5f);
    ExpectAt(moved, Vector3{2.5f, 0.0f, 0.0f});
}

// One-axis moves set one coordinate only, so that two on different axes share a transform: a
// local move under a moved parent stays local, a world one stays world, and in a sequence each
// starts from the coordinate the transform has when the timeline reaches it.
TEST_F(ScriptTweenKitTest, OneAxisMovesSetOneCoordinateAndShareTheTransform)
{
    Ref<ME::Transform> parent = Make("Parent", Vector3{10.0f, 0.0f, 0.0f});
    Ref<ME::Transform> moved = Make("Moved", Vector3{0.0f, 0.0f, 0.0f});
    moved->SetParent(parent, false);
    moved->set_localPosition(Vector3{1.0f, 1.0f, 5.0f});
    MT::TweenKit::LocalMoveY(moved, 3.0f, 1.0f);
    MT::TweenKit::MoveX(moved, 15.0f, 1.0f);
    MT::TweenKit::Update(0.5f);
    // World x from 11 to 15; local y from 1 to 3; z untouched.
    ExpectAt(moved, Vector3{13.0f, 2.0f, 5.0f});
    MT::TweenKit::Update(0.5f);
    ExpectAt(moved, Vector3{15.0f, 3.0f, 5.0f});

    Ref<ME::Transform> sequenced = Make("Sequenced", Vector3{0.0f, 0.0f, 0.0f});
    Ref<MT::Tweener> sequence = MT::TweenKit::Sequence()
                                    ->Append(MT::TweenKit::LocalMoveY(sequenced, 2.0f, 1.0f))
                                    ->Append(MT::TweenKit::LocalMoveY(sequenced, 0.5f, 1.0f))
                                    ->Insert(0.0f, MT::TweenKit::LocalMoveZ(sequenced, 4.0f, 2.0f));
    sequence->SetLoops(2, MT::LoopType::Yoyo);
    struct Step
    {
        float y, z;
    };
    const Step steps[] = {{1.0f, 1.0f}, {2.0f, 2.0f}, {1.25f, 3.0f}, {0.5f, 4.0f}, {1.25f, 3.0f}, {2.0f, 2.0f},
                          {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.y << ", " << step.z);
        MT::TweenKit::Update(0.5f);
        ExpectAt(sequenced, Vector3{0.0f, step.y, step.z});
    }
}

// An anchored-position tween moves the rectangle's anchored position, rounded when snapping; a
// blendable colour tween adds its change to whatever colour the graphic has, so that two act on one
// graphic together.
TEST_F(ScriptTweenKitTest, AnchoredPositionsSnapAndBlendableColoursAddUp)
{
    ::GameObject& object = CreateGameObject("Rect", "RectTransform", nullptr, nullptr);
    m_Made.push_back(object.GetInstanceID());
    Ref<ME::RectTransform> rect = Ref<ME::RectTransform>::FromObject(ObjectToScriptingObject(&object.GetTransform()));
    rect->set_anchoredPosition(ME::Vector2{0.0f, 0.0f});
    MT::TweenKit::AnchorPos(rect, ME::Vector2{10.0f, -5.0f}, 1.0f, true);
    MT::TweenKit::Update(0.33f);
    EXPECT_EQ(rect->get_anchoredPosition().x, 3.0f);
    EXPECT_EQ(rect->get_anchoredPosition().y, -2.0f);
    MT::TweenKit::Update(0.67f);
    EXPECT_EQ(rect->get_anchoredPosition().x, 10.0f);

    Ref<ME::UI::MaskAwareGraphic> graphic = Mirel::ScriptRuntime::RefCast<ME::UI::MaskAwareGraphic>(
        rect->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::UI::MaskAwareGraphic>()));
    graphic->set_color(ME::Color{0.0f, 0.0f, 0.0f, 1.0f});
    MT::TweenKit::BlendableColor(graphic, ME::Color{1.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    MT::TweenKit::BlendableColor(graphic, ME::Color{0.0f, 0.0f, 0.5f, 1.0f}, 1.0f);
    MT::TweenKit::Update(0.5f);
    EXPECT_NEAR(graphic->get_color().r, 0.5f, 1e-5f);
    EXPECT_NEAR(graphic->get_color().b, 0.25f, 1e-5f);
    // Applying again between two steps adds nothing.
    MT::TweenKit::ApplyFrame();
    EXPECT_NEAR(graphic->get_color().r, 0.5f, 1e-5f);
    MT::TweenKit::Update(0.5f);
    EXPECT_NEAR(graphic->get_color().r, 1.0f, 1e-5f);
    EXPECT_NEAR(graphic->get_color().b, 0.5f, 1e-5f);
    EXPECT_NEAR(graphic->get_color().a, 1.0f, 1e-5f);
}
} // namespace
} // namespace tween_kit_tests
