#pragma once

// A node that replays a captured pose: on the BeginEvaluation after capture was asked it copies the
// output it is handed (the last evaluated pose of its layer) and from then on evaluates that copy.
// Built in a block of the graph's allocator by the state machine, which asks for the capture.

#include "Runtime/Animation/Playables/AnimationPlayable.h"

class AnimationPosePlayable : public AnimationPlayable
{
public:
    ~AnimationPosePlayable() override;

    void ReleaseResources() override;
    void AllocateMemory(const AnimationPlayableEvaluationConstant& constant) override;
    void Evaluate(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                  veltrin::PoseOutput& output) override;
    void BeginEvaluation(const AnimationPlayableEvaluationConstant& constant, veltrin::PoseOutput* output) override;

    void SetCapture(bool capture) { m_Capture = capture; }
    bool GetCapture() const { return m_Capture; }
    const veltrin::PoseOutput* GetStoredOutput() const { return m_StoredOutput; }

private:
    bool m_Capture = false;
    veltrin::PoseOutput* m_StoredOutput = nullptr;
};
