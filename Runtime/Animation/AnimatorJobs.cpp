#include "Runtime/Animation/Animator.h"

// The animator's evaluation and write jobs. What each computes lives here, apart from the
// component; until the graph evaluation is wired in, the jobs leave the records as they are.

void Animator::FillEvaluationConstant()
{
    m_EvaluationConstant = AnimationPlayableEvaluationConstant();
    m_EvaluationConstant.avatarConstant = m_AvatarBindings.constant;
}

void Animator::EvaluationJob()
{
    m_RootMotion.deltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_RootMotion.deltaRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_RootMotion.velocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_RootMotion.angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
}

void Animator::HumanPoseJob() {}

void Animator::IKJob() {}

void Animator::WriteJob()
{
    if (m_AvatarBindings.workspace != nullptr)
        m_AvatarBindings.workspace->writePass = false;
}

void Animator::RunJobPass(const std::vector<Animator*>& animators, Job job)
{
    for (Animator* animator : animators)
        (animator->*job)();
}
