// Root motion from a clip through the animation graph onto the avatar: the walk clip played by a
// clip playable into the animator's own output, then the feet pivot and the root motion steps,
// checked against the walk worked out by hand in the world. (The classes are registered by the
// environment of this program's playable tests.)

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/Playables/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Veltrin/Avatar/AvatarEvaluation.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tools/AnimationBaker/AvatarFixtures.h"
#include "Tools/AnimationBaker/ClipFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace veltrin;

namespace
{
// Points and turns in the walk's ground plane: every rotation here is about y.
struct Placement
{
    double x = 0.0, y = 0.0, z = 0.0;
    double angle = 0.0;
};

// (x, y, z) turned about y by the angle.
Placement Turn(const Placement& p, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return Placement{p.x * c + p.z * s, p.y, -p.x * s + p.z * c, 0.0};
}

Placement Minus(const Placement& a, const Placement& b)
{
    return Placement{a.x - b.x, a.y - b.y, a.z - b.z, 0.0};
}

// The body of the walk at a time, with the height the clip's default keeps out of its motion.
Placement Body(double time)
{
    return Placement{animationbaker::kWalkSpeed * time, 0.0, 0.0, animationbaker::kWalkTurnRate * time};
}

// The planted left foot seen from the body at a time, on the ground.
Placement LeftFootFromBody(double time)
{
    const Placement foot{animationbaker::kWalkLeftFoot[0], 0.0, animationbaker::kWalkLeftFoot[2], 0.0};
    return Turn(Minus(foot, Body(time)), -Body(time).angle);
}

// The avatar moved by a step: its translation scaled and turned by the avatar, the turns added.
Placement Advance(const Placement& avatar, const Placement& step, double scale)
{
    const Placement moved = Turn(Placement{step.x * scale, step.y * scale, step.z * scale, 0.0}, avatar.angle);
    return Placement{avatar.x + moved.x, avatar.y + moved.y, avatar.z + moved.z, avatar.angle + step.angle};
}

// The body's step between two times, seen from the body at the first.
Placement BodyStep(double previous, double current)
{
    Placement step = Turn(Minus(Body(current), Body(previous)), -Body(previous).angle);
    step.angle = Body(current).angle - Body(previous).angle;
    return step;
}

// The turn of a step goes through an angular velocity and back by the runtime's polynomial arc
// sine and sine, which cost up to about 2e-3 rad a step; two steps carry that on into where the
// avatar's turned translation lands.
void ExpectPlacement(const xform& x, const Placement& p, const char* what)
{
    EXPECT_NEAR(x.t.x, p.x, 4e-3) << what;
    EXPECT_NEAR(x.t.y, p.y, 1e-5) << what;
    EXPECT_NEAR(x.t.z, p.z, 4e-3) << what;
    // A turn about y alone, by the angle.
    EXPECT_NEAR(x.q.x, 0.0f, 1e-5) << what;
    EXPECT_NEAR(x.q.z, 0.0f, 1e-5) << what;
    EXPECT_NEAR(2.0 * std::atan2(double(x.q.y), double(x.q.w)), p.angle, 4e-3) << what;
}

xform ToXform(const Placement& p)
{
    xform x;
    x.t = float4(float(p.x), float(p.y), float(p.z), 0.0f);
    x.q = float4(0.0f, float(std::sin(p.angle * 0.5)), 0.0f, float(std::cos(p.angle * 0.5)));
    return x;
}

// One animator's records around a graph playing the walk: the avatar's input, memory, workspace
// and output, the clip bound through an animation set of one entry, and a value set of one float
// that no curve drives. The graph is one clip playable, or a mixer of two playing the same walk at
// weights that add up to 1.
struct WalkingAvatar
{
    WalkingAvatar(AvatarConstant* avatarConstant, bool humanoid, bool mixed = false) : avatar(avatarConstant)
    {
        valueEntry = ValueConstant{100, 0, kFloatType, 0};
        values.m_Count = 1;
        values.m_ValueArray = &valueEntry;
        defaults = CreateValueArray(&values, allocator);
        clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        animationbaker::FillWalkClip(*clip, humanoid);
        entry.clip = clip;
        entry.totalCurveCount = animation::GetClipCurveCount(*clip->GetMuscleClip()->m_Clip);
        entry.binding.floatIndices = &noCurve;
        constant.valuesConstant = &values;
        constant.defaultValues = defaults;
        constant.clips = &entry;
        constant.clipCount = 1;
        constant.avatarConstant = avatar;
        constant.isHuman = humanoid;
        constant.hasRootMotion = !humanoid;
        input = CreateAvatarInput(*avatar, allocator);
        memory = CreateAvatarMemory(*avatar, allocator);
        workspace = CreateAvatarWorkspace(*avatar, allocator);
        output = CreateAvatarOutput(*avatar, true, constant.hasRootMotion, allocator);
        CreateAvatarOutputValues(*output, constant.hasRootMotion, &values, allocator);
        for (int i = 0; i < (mixed ? 2 : 1); ++i)
        {
            clips.push_back(CreateAnimationPlayable<AnimationClipPlayable>(allocator));
            clips.back()->SetClip(clip);
        }
        root = clips[0];
        if (mixed)
        {
            root = CreateAnimationPlayable<AnimationMixerPlayable>(allocator);
            for (AnimationClipPlayable* leaf : clips)
                ConnectAnimationPlayables(leaf, root, 0, -1);
            root->SetInputWeight(0, 0.25f);
            root->SetInputWeight(1, 0.75f);
        }
    }
    ~WalkingAvatar()
    {
        VisitPlayableGraph(root);
        root->DestroyTree(allocator);
        DestroyAvatarOutput(output, allocator);
        DestroyAvatarWorkspace(workspace, allocator);
        DestroyAvatarMemory(memory, allocator);
        DestroyAvatarInput(input, allocator);
        DestroyValueArray(defaults, allocator);
        DestroySingleObject(clip);
    }
    // One frame from the previous to the current clip time: the graph into the avatar output, then
    // the feet pivot and the root motion onto the avatar.
    void Step(float previous, float current)
    {
        for (AnimationClipPlayable* leaf : clips)
        {
            leaf->SetTime(previous);
            leaf->SetTime(current);
        }
        input->deltaTime = current - previous;
        const AnimationPlayableEvaluationInput frameInput = AvatarEvaluationInput(*input);
        PoseOutput frame = AvatarEvaluationOutput(*output, *input);
        VisitControllerPlayables(root, constant);
        root->BeginEvaluation(constant, nullptr);
        PrepareEvaluationOutput(constant, frameInput, frame);
        root->Evaluate(constant, frameInput, frame);
        FinishEvaluationOutput(constant, frameInput, frame);
        EvaluateFeetPivot(*avatar, *input, *memory, *workspace, *output);
        ApplyRootMotionToAvatar(*avatar, *input, *output, *memory, *workspace);
    }

    memory::VeltrinAllocator allocator{kMemAnimation};
    AvatarConstant* avatar = nullptr;
    ValueConstant valueEntry;
    ValueArrayConstant values;
    ValueArray* defaults = nullptr;
    int16_t noCurve = -1;
    AnimationClip* clip = nullptr;
    AnimationSetClip entry;
    AnimationPlayableEvaluationConstant constant;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    std::vector<AnimationClipPlayable*> clips;
    AnimationPlayable* root = nullptr;
};

class AvatarRootMotionTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateDirectorManager();
    }
    void TearDown() override
    {
        DestroyDirectorManager();
        GameObjectTest::TearDown();
    }
    memory::ChainedAllocator rig;
};
} // namespace

TEST_F(AvatarRootMotionTest, HumanoidWalkMovesTheAvatarAboutThePlantedFoot)
{
    // The second frame either continues the first or starts after a jump in clip time, so that the
    // previous feet no longer meet the pivot the first frame left; the pivot strength decides how
    // much of that gap the step takes up. Mixing the walk with itself changes nothing: motion and
    // feet blend back into the same walk.
    struct Case
    {
        float previous, current;
        float pivotStrength;
        bool mixed;
    };
    const Case cases[] = {
        {1.0f, 1.2f, 1.0f, false},
        {1.2f, 1.4f, 0.0f, false},
        {1.2f, 1.4f, 0.5f, false},
        {1.2f, 1.4f, 1.0f, false},
        {1.2f, 1.4f, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.previous << " to " << c.current << ", strength " << c.pivotStrength
                                        << (c.mixed ? ", mixed" : ""));
        WalkingAvatar walker(animationbaker::BuildHumanoidAvatar(rig), true, c.mixed);
        AvatarMemory* memory = walker.memory;
        const double h = walker.avatar->m_Human->m_Scale;
        const Placement start{1.0, 0.0, 2.0, 0.3};
        memory->m_AvatarX = ToXform(start);
        walker.input->pivotStrength = c.pivotStrength;

        // The first frame moves the avatar by the body's step, scaled by the human; nothing is
        // pivoted yet. The left foot is planted, so the pivot goes onto it.
        walker.Step(0.5f, 1.0f);
        const Placement first = Advance(start, BodyStep(0.5, 1.0), h);
        ExpectPlacement(memory->m_AvatarX, first, "avatar after the first frame");
        ExpectPlacement(walker.workspace->avatarX, first, "this step's avatar");
        EXPECT_EQ(walker.output->motionOutput->horizontalMotionWeight, 1.0f);
        EXPECT_NEAR(memory->m_PivotWeight, 0.0f, 1e-3f);
        Placement pivot = LeftFootFromBody(1.0);
        pivot.angle = 0.0;
        xform pivotX;
        pivotX.t = memory->m_Pivot;
        ExpectPlacement(pivotX, pivot, "pivot");

        // The second frame: the step gains the gap between the pivot and the previous left foot,
        // in the ground plane, by the pivot strength, turned by the step's own rotation.
        memory->m_FirstEval = false;
        walker.Step(c.previous, c.current);
        const Placement gap = Minus(LeftFootFromBody(1.0), LeftFootFromBody(c.previous));
        Placement step = BodyStep(c.previous, c.current);
        const Placement shift = Turn(Placement{c.pivotStrength * gap.x, 0.0, c.pivotStrength * gap.z, 0.0}, step.angle);
        step.x += shift.x;
        step.z += shift.z;
        ExpectPlacement(memory->m_AvatarX, Advance(first, step, h), "avatar after the second frame");
        // The motion output now carries the pivoted step.
        const float dt = c.current - c.previous;
        EXPECT_NEAR(walker.output->motionOutput->velocity.x, step.x / dt, 5e-3);
        EXPECT_NEAR(walker.output->motionOutput->velocity.z, step.z / dt, 5e-3);
    }
}

TEST_F(AvatarRootMotionTest, GenericRootCurvesMoveTheAvatarWithoutHumanScale)
{
    WalkingAvatar walker(animationbaker::BuildGenericAvatar(rig), false);
    ASSERT_NE(walker.output->motionOutput, nullptr);
    AvatarMemory* memory = walker.memory;
    const Placement start{-1.0, 0.5, 0.0, -0.4};
    memory->m_AvatarX = ToXform(start);
    const xform stepAvatar = walker.workspace->avatarX;
    walker.Step(0.2f, 0.8f);
    const Placement first = Advance(start, BodyStep(0.2, 0.8), 1.0);
    ExpectPlacement(memory->m_AvatarX, first, "avatar after the first frame");
    walker.Step(0.8f, 1.9f);
    ExpectPlacement(memory->m_AvatarX, Advance(first, BodyStep(0.8, 1.9), 1.0), "avatar after the second frame");
    // No human: the feet pivot leaves the step's avatar and the pivot alone.
    EXPECT_EQ(walker.workspace->avatarX.t, stepAvatar.t);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
}

TEST_F(AvatarRootMotionTest, TheGraphWritesTheAnimatorsOwnPoses)
{
    for (bool noHumanPose : {false, true})
    {
        SCOPED_TRACE(noHumanPose);
        WalkingAvatar walker(animationbaker::BuildHumanoidAvatar(rig), true);
        walker.input->noHumanPose = noHumanPose;
        walker.output->baseHumanPose->m_RootX.t = float4(9.0f, 9.0f, 9.0f, 0.0f);
        walker.Step(0.5f, 1.0f);
        // The goals the feet pivot reads are the clip's feet, seen from this step's body.
        Placement left = LeftFootFromBody(1.0);
        left.angle = -Body(1.0).angle;
        ExpectPlacement(walker.output->humanPose->m_GoalArray[0].m_X, left, "left foot goal");
        // The base pose takes the clip's pose as the graph's second pose, unless none is asked for.
        const float4 base = walker.output->baseHumanPose->m_RootX.t;
        if (noHumanPose)
            EXPECT_EQ(base, float4(9.0f, 9.0f, 9.0f, 0.0f));
        else
            EXPECT_EQ(base, walker.output->humanPose->m_RootX.t);
    }
}
