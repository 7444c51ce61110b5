#include "Game/UI/Input/DragInertia.h"
#include "Tests/Game/Presentation/CameraTestScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace camera_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::DragInertia;
using MirelEngine::Vector2;

using DragInertiaTest = CameraTest;

TEST_F(DragInertiaTest, TicksMeasureWhileDraggingAndGlideAfterwards)
{
    // One tick of an inertia with the given start, after the drag moved it by `moved`.
    struct Case
    {
        const char* name;
        bool dragging;
        Vector2 velocity;
        Vector2 moved;
        float dt;
        Vector2 expectedVelocity;
        Vector2 expectedPosition;
        bool changed;
    };
    const Case cases[] = {
        // 5 % of the speed is kept per second; below 1 unit per second an axis stops at once.
        {"glide", false, {100.0f, 0.5f}, {0.0f, 0.0f}, 1.0f, {5.0f, 0.0f}, {5.0f, 0.0f}, true},
        {"glide half a second", false, {100.0f, 0.0f}, {0.0f, 0.0f}, 0.5f, {100.0f * std::sqrt(0.05f), 0.0f},
         {50.0f * std::sqrt(0.05f), 0.0f}, true},
        {"idle", false, {0.0f, 0.0f}, {0.0f, 0.0f}, 1.0f / 60.0f, {0.0f, 0.0f}, {0.0f, 0.0f}, false},
        // The measured velocity moves towards the instant one by dt * 10, all of the way from 0.1 s.
        {"drag", true, {0.0f, 0.0f}, {1.0f, 0.0f}, 0.05f, {10.0f, 0.0f}, {1.0f, 0.0f}, true},
        {"long frame", true, {7.0f, 7.0f}, {1.0f, -2.0f}, 0.2f, {5.0f, -10.0f}, {1.0f, -2.0f}, true},
        {"still finger", true, {20.0f, 0.0f}, {0.0f, 0.0f}, 0.05f, {10.0f, 0.0f}, {0.0f, 0.0f}, false},
        // A frame without time (the first frame, a paused clock) neither measures an infinite
        // velocity nor glides: the drag's own movement stays, the velocity is left as it was.
        {"drag without time", true, {3.0f, 0.0f}, {1.0f, 0.0f}, 0.0f, {3.0f, 0.0f}, {1.0f, 0.0f}, true},
        {"glide without time", false, {100.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, {100.0f, 0.0f}, {0.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<DragInertia> inertia = SR::New<DragInertia>();
        inertia->dragging = c.dragging;
        inertia->velocity = c.velocity;
        inertia->Move(c.moved);
        EXPECT_EQ(inertia->TickBy(c.dt), c.changed);
        ExpectNear(inertia->velocity, c.expectedVelocity, 1e-3f);
        ExpectNear(inertia->GetPosition(), c.expectedPosition, 1e-3f);
        ExpectNear(inertia->lastPosition, c.expectedPosition, 1e-3f);
    }
}

TEST_F(DragInertiaTest, ADragThatEndsStillGlidesWithTheBlendedVelocityOnEngineTime)
{
    Frame();
    Ref<DragInertia> inertia = SR::New<DragInertia>();
    inertia->SetPosition(Vector2{4.0f, 4.0f});
    EXPECT_FALSE(inertia->TickBy(0.1f));
    // BeginDrag forgets an earlier glide.
    inertia->velocity = Vector2{50.0f, 50.0f};
    inertia->BeginDrag();
    ExpectNear(inertia->velocity, {0.0f, 0.0f});
    // Two moving frames, then two still ones: the still frames blend zeros in.
    inertia->Move(Vector2{0.5f, 0.0f});
    inertia->TickBy(0.05f);
    inertia->Move(Vector2{0.5f, 0.0f});
    inertia->TickBy(0.05f);
    EXPECT_NEAR(inertia->velocity.x, 7.5f, 1e-4f);
    inertia->TickBy(0.05f);
    inertia->TickBy(0.05f);
    EXPECT_NEAR(inertia->velocity.x, 1.875f, 1e-4f);
    inertia->EndDrag();

    // The glide runs on the engine's unscaled frame time (1/60 s here) and stops below 1 unit a
    // second.
    const float before = inertia->GetPosition().x;
    EXPECT_TRUE(inertia->Tick());
    EXPECT_NEAR(inertia->GetPosition().x - before, 1.875f * std::pow(0.05f, 1.0f / 60.0f) / 60.0f, 1e-5f);
    for (int i = 0; i < 60 && inertia->velocity.x != 0.0f; ++i)
        inertia->Tick();
    EXPECT_EQ(inertia->velocity.x, 0.0f);
    EXPECT_FALSE(inertia->Tick());
}

} // namespace
} // namespace camera_test
