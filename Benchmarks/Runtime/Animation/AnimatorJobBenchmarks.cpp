// A frame of 1,000 generic animators playing the walk, each from its own time: the evaluation and
// write passes as one job per animator on 8 workers, against the same animators' jobs run one after
// the other on the calling thread. The "allocations_per_frame" counter is what the job frames
// allocated, every thread counted.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tools/AnimationBaker/AnimatorJobFixtures.h"
#include "Tools/AnimationBaker/AvatarFixtures.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace veltrin;

namespace
{
constexpr int kAnimators = 1000;
constexpr uint32_t kWorkers = 8;
constexpr float kFrameTime = 1.0f / 60.0f;

void GenericAnimatorFrame_EightWorkersVersusOneThread(benchmark::State& state)
{
    StartEngineClasses();
    CreateDirectorManager();
    {
        memory::ChainedAllocator rig;
        AvatarConstant* avatar = animationbaker::BuildGenericAvatar(rig);
        AnimationClip* clip = animationbaker::CreateWalkClipObject(false);
        std::vector<std::unique_ptr<animationbaker::JobAnimator>> animators;
        std::vector<AnimatorJobRecords*> list;
        for (int i = 0; i < kAnimators; ++i)
        {
            animators.push_back(std::make_unique<animationbaker::JobAnimator>(avatar, clip, false, true, false));
            list.push_back(&animators.back()->records);
        }
        int frame = 0;
        // Main-thread set-up of a frame, untimed: the clock moves, every animator is to write.
        auto advance = [&] {
            for (int i = 0; i < kAnimators; ++i)
            {
                const float start = 0.0011f * float(i) + kFrameTime * float(frame);
                animators[size_t(i)]->SetTimes(start, start + kFrameTime);
                list[size_t(i)]->workspace->writePass = true;
            }
            ++frame;
        };
        auto jobs = [&] {
            RunAnimatorJobs(list.data(), uint32_t(list.size()), kAnimatorEvaluationJob);
            RunAnimatorJobs(list.data(), uint32_t(list.size()), kAnimatorWriteJob);
        };
        auto inline_ = [&] {
            for (AnimatorJobRecords* records : list)
                EvaluationJob(*records);
            for (AnimatorJobRecords* records : list)
                WriteJob(*records);
        };

        CreateJobSystemWithWorkerCount(kWorkers, "Animator", "Animator worker");
        advance();
        jobs();
        BenchmarkComparison comparison(state, {.ours = "jobs_8_workers", .reference = "one_thread",
                                               .unitsPerRound = kAnimators, .unit = BenchmarkUnit::kNanoseconds});
        uint64_t allocations = 0;
        uint64_t frames = 0;
        for (auto _ : state)
        {
            advance();
            const uint64_t before = GetAllocationCount();
            comparison.TimeOurs(jobs);
            allocations += GetAllocationCount() - before;
            ++frames;
            advance();
            comparison.TimeReference(inline_);
        }
        comparison.Report();
        state.counters["allocations_per_frame"] = frames > 0 ? double(allocations) / double(frames) : 0.0;
        DestroyJobSystem();
        animators.clear();
        animationbaker::DestroyWalkClipObject(clip);
    }
    DestroyDirectorManager();
}
BENCHMARK(GenericAnimatorFrame_EightWorkersVersusOneThread)->Unit(benchmark::kMicrosecond);
} // namespace
