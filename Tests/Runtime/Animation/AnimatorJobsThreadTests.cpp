// The animator jobs on the job system: a hundred generic animators playing the walk from their own
// times give the same avatars, root motion and skeleton poses, bit for bit, with any number of
// workers or none, and their jobs allocate nothing once they run, on whichever thread.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Veltrin/Skeleton.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/ClassRegistryEnvironment.h"
#include "Tools/AnimationBaker/AnimatorJobFixtures.h"
#include "Tools/AnimationBaker/AvatarFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace veltrin;
using animationbaker::JobAnimator;

namespace
{
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);

constexpr int kAnimators = 100;
constexpr int kFrames = 12;
constexpr float kFrameTime = 1.0f / 30.0f;

// What one animator ended with, as bytes.
std::vector<uint8_t> Snapshot(const AnimatorJobRecords& records)
{
    std::vector<uint8_t> bytes;
    auto add = [&](const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
    add(&records.memory->m_AvatarX, sizeof(xform));
    add(&records.rootMotion, sizeof(AnimatorRootMotion));
    const SkeletonMatrixPose& pose = *records.output->skeletonMatrixPose;
    add(pose.m_M.Get(), sizeof(skeleton::Matrix) * pose.m_Count);
    add(records.output->values->m_FloatValues.Get(), sizeof(float) * records.output->values->m_FloatCount);
    return bytes;
}

// One animator's jobs of a frame, with what they allocated on the thread that ran them.
struct CountedFrame
{
    AnimatorJobRecords* const* animators;
    std::vector<uint64_t> allocations;

    static void Run(void* userData, uint32_t index)
    {
        CountedFrame& frame = *static_cast<CountedFrame*>(userData);
        AnimatorJobRecords& records = *frame.animators[index];
        const uint64_t before = GetThreadAllocationCount();
        EvaluationJob(records);
        HumanPoseJob(records);
        WriteJob(records);
        frame.allocations[index] = GetThreadAllocationCount() - before;
    }
};

class AnimatorJobsThreadTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateDirectorManager();
        avatar = animationbaker::BuildGenericAvatar(rig);
        clip = animationbaker::CreateWalkClipObject(false);
    }
    void TearDown() override
    {
        animationbaker::DestroyWalkClipObject(clip);
        DestroyDirectorManager();
        GameObjectTest::TearDown();
    }

    // Every animator runs its frames from its own start. The last frame's evaluation and write
    // jobs count what each allocated on the thread that ran it.
    std::vector<std::vector<uint8_t>> Run(uint64_t& lastFrameAllocations)
    {
        std::vector<std::unique_ptr<JobAnimator>> animators;
        std::vector<AnimatorJobRecords*> list;
        for (int i = 0; i < kAnimators; ++i)
        {
            animators.push_back(std::make_unique<JobAnimator>(avatar, clip, false, true, false));
            animators.back()->records.memory->m_AvatarX.t = float4(float(i), 0.0f, 0.0f, 0.0f);
            list.push_back(&animators.back()->records);
        }
        for (int frame = 0; frame < kFrames; ++frame)
        {
            for (int i = 0; i < kAnimators; ++i)
            {
                const float start = 0.013f * float(i);
                animators[size_t(i)]->SetTimes(start + kFrameTime * float(frame), start + kFrameTime * float(frame + 1));
                list[size_t(i)]->workspace->writePass = true;
            }
            if (frame + 1 < kFrames)
            {
                RunAnimatorJobs(list.data(), uint32_t(list.size()), kAnimatorEvaluationJob);
                RunAnimatorJobs(list.data(), uint32_t(list.size()), kAnimatorHumanPoseJob);
                RunAnimatorJobs(list.data(), uint32_t(list.size()), kAnimatorWriteJob);
                continue;
            }
            CountedFrame counted{list.data(), std::vector<uint64_t>(list.size(), 0)};
            if (GetJobSystem() != nullptr)
            {
                JobGroupHandle group;
                ScheduleJobForEach(group, &CountedFrame::Run, &counted, uint32_t(list.size()), nullptr,
                                   kJobScheduleImmediate);
                SyncJobGroup(group);
            }
            else
                for (uint32_t i = 0; i < list.size(); ++i)
                    CountedFrame::Run(&counted, i);
            lastFrameAllocations = 0;
            for (uint64_t n : counted.allocations)
                lastFrameAllocations += n;
        }
        std::vector<std::vector<uint8_t>> results;
        for (AnimatorJobRecords* records : list)
            results.push_back(Snapshot(*records));
        return results;
    }

    memory::ChainedAllocator rig;
    AvatarConstant* avatar = nullptr;
    AnimationClip* clip = nullptr;
};
} // namespace

TEST_F(AnimatorJobsThreadTest, AnyWorkerCountGivesTheSamePosesBitForBit)
{
    uint64_t allocations = 0;
    const std::vector<std::vector<uint8_t>> inline_ = Run(allocations);
    EXPECT_EQ(allocations, 0u) << "without workers";
    // The animators differ from each other, so the comparison sees every one.
    EXPECT_NE(inline_[0], inline_[1]);
    for (uint32_t workers : {1u, 2u, 8u})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        CreateJobSystemWithWorkerCount(workers, "Animator", "Animator worker");
        const std::vector<std::vector<uint8_t>> threaded = Run(allocations);
        DestroyJobSystem();
        EXPECT_EQ(allocations, 0u);
        ASSERT_EQ(threaded.size(), inline_.size());
        for (size_t i = 0; i < threaded.size(); ++i)
            EXPECT_TRUE(threaded[i] == inline_[i]) << "animator " << i;
    }
}
