// A frame of 1,000 generic animators playing the content car's wheel-spin controller (the clips
// and controller baked by the same builder the content builder uses), each at a speed of its own:
// the evaluation and write passes as one job per animator on 8 workers, against the same animators'
// jobs run one after the other on the calling thread. The controllers' state machines step on the
// main thread, untimed, as the director's frame does before the passes. The
// "allocations_per_frame" counter is what the job frames allocated, every thread counted.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Playables/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/AnimationBaker/GenericAnimation.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kAnimators = 1000;
constexpr uint32_t kWorkers = 8;
constexpr float kFrameTime = 1.0f / 60.0f;

// The wheel's clips and controller as the content bakes them.
struct WheelSpinAssets
{
    WheelSpinAssets()
    {
        const animationbaker::WheelSpinAnimation& wheel = animationbaker::GetWheelSpinAnimation();
        std::string error;
        std::map<std::string, AnimationClip*> byName;
        for (const animationbaker::GenericClipSource& source : wheel.clips)
        {
            auto* clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            if (!animationbaker::FillGenericClip(*clip, source, error))
                std::abort();
            clips.push_back(clip);
            byName[source.name] = clip;
        }
        std::vector<PPtr<AnimationClip>> list;
        for (const std::string& name : animationbaker::BlendTreeClipNames(wheel.controller))
            list.push_back(PPtr<AnimationClip>(byName.at(name)->GetInstanceID()));
        controller = static_cast<AnimatorController*>(
            ProduceObject(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (!animationbaker::FillBlendTreeController(*controller, wheel.controller, list, error))
            std::abort();
        controller->InitializeAfterLoad(0);
    }
    ~WheelSpinAssets()
    {
        DestroySingleObject(controller);
        for (AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }
    WheelSpinAssets(const WheelSpinAssets&) = delete;
    WheelSpinAssets& operator=(const WheelSpinAssets&) = delete;

    std::vector<AnimationClip*> clips;
    AnimatorController* controller = nullptr;
};

void GenericAnimatorFrame_EightWorkersVersusOneThread(benchmark::State& state)
{
    StartEngineClasses();
    CreateDirectorManager();
    {
        WheelSpinAssets assets;
        // Each animator a wheel with its spoke below it, as the content's wheels are.
        std::vector<GameObject*> wheels;
        std::vector<Animator*> animators;
        for (int i = 0; i < kAnimators; ++i)
        {
            GameObject& wheel = CreateGameObject("Wheel", "Transform", "Animator", nullptr);
            GameObject& spin = CreateGameObject("Spin", "Transform", nullptr);
            spin.GetTransform().SetParent(&wheel.GetTransform());
            auto* animator = static_cast<Animator*>(wheel.QueryComponentByClassId(Animator::kClassID));
            animator->SetRuntimeAnimatorController(assets.controller);
            if (!animator->EnsurePrepared())
                std::abort();
            wheels.push_back(&wheel);
            animators.push_back(animator);
        }
        const int32_t speed = Animator::StringToHash("speed", 5);
        std::vector<AnimatorJobRecords*> list(size_t(kAnimators), nullptr);
        int frame = 0;
        // Main-thread set-up of a frame, untimed: every animator's speed moves over the tree's
        // range, its state machine steps, and it is to write.
        auto advance = [&] {
            for (int i = 0; i < kAnimators; ++i)
            {
                Animator& animator = *animators[size_t(i)];
                const float phase = 0.0011f * float(i) + kFrameTime * float(frame);
                animator.SetFloat(speed, 4.0f * (phase - float(int(phase))) - 1.0f);
                animator.GetControllerPlayable()->UpdateController(kFrameTime);
                AnimatorJobRecords& records = animator.GetJobRecords();
                records.input->deltaTime = kFrameTime;
                records.workspace->writePass = true;
                list[size_t(i)] = &records;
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
        for (GameObject* wheel : wheels)
            DestroyObjectHighLevel(wheel);
    }
    DestroyDirectorManager();
}
BENCHMARK(GenericAnimatorFrame_EightWorkersVersusOneThread)->Unit(benchmark::kMicrosecond);
} // namespace
