/*
 * Adapts calls from the rest of the engine to the animator and legacy animation classes. The
 * skinning calls take a plain component, check its class or look up its job records, and answer
 * false or null when there is nothing suitable behind it. The network calls first bring the legacy
 * component's state list up to date, then copy enabled flag, weight and time by list position. The
 * module object lives in a function-local static, while the provider is a heap object owned by one
 * global.
 */
#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorJobs.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Veltrin/Skeleton.h"

#include <string>

namespace
{
AnimationStateNetworkProvider* g_NetworkProvider = nullptr;
}

void VeltrinAnimation::RegisterBinding(int32_t classID, int32_t bindingIndex, IAnimationBinding* binding)
{
    GetGenericBindingRegistry().RegisterCustomBinding(classID, bindingIndex, binding);
}

void* VeltrinAnimation::GetAnimatorMember(Component& animator)
{
    // The class test has to precede the static_cast, which checks nothing itself.
    if (!IsDerivedFrom(animator, Animator::kClassID))
        return nullptr;
    return static_cast<Animator&>(animator).GetModuleMember();
}

bool VeltrinAnimation::BindSkeleton(Component& animator, const uint32_t* nameHashes, size_t count, uint16_t* outIndices)
{
    AnimatorJobRecords* records = FindAnimatorJobRecords(animator);
    // Only an animator without a transform hierarchy is bound here, since the indices written are
    // nodes of the avatar's skeleton.
    if (records == nullptr || records->hasTransformHierarchy)
        return false;
    const veltrin::AvatarConstant* avatar = records->avatar;
    if (avatar == nullptr)
        return false;
    const veltrin::Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    // Stops at the first bone without a node, so on false the entries before it are already
    // written and outIndices must not be used. A null skeleton fails on the first bone; a count of
    // 0 succeeds.
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t node = skeleton != nullptr ? veltrin::skeleton::FindSkeletonNode(*skeleton, nameHashes[i]) : -1;
        if (node == -1)
        {
            const Object* asset = records->avatarAsset;
            const std::string message = std::string("The input bones do not match the skeleton of the Avatar(") +
                                        (asset != nullptr ? asset->GetName() : "NULL") +
                                        ").\nPlease check if the Avatar is generated in optimized mode, or if the Avatar "
                                        "is valid for the attached SkinnedMeshRenderer.";
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogError, asset != nullptr ? asset->GetInstanceID() : 0,
                       0, 0);
            return false;
        }
        outIndices[i] = uint16_t(node);
    }
    return true;
}

bool VeltrinAnimation::ComputeSkinMatrices(const SkinMatrixJobData& job)
{
    if (job.animator == nullptr || !IsDerivedFrom(*job.animator, Animator::kClassID))
        return false;
    ComputeBoneMatricesFromPose(job, FindAnimatorJobRecords(*job.animator));
    return true;
}

JobFence* VeltrinAnimation::GetAnimatorJobFence(Component& animator)
{
    AnimatorJobRecords* records = FindAnimatorJobRecords(animator);
    // The fence is a member of the records, so the pointer is good only as long as they are.
    return records != nullptr ? &records->fence : nullptr;
}

IAnimation& GetAnimationModuleInstance()
{
    static VeltrinAnimation s_Module;
    return s_Module;
}

int32_t AnimationStateNetworkProvider::GetStateCount(Animation& animation)
{
    // Building first makes the count match the list that WriteStates and ReadStates index.
    animation.BuildAnimationStates();
    return int32_t(animation.GetStateCount());
}

void AnimationStateNetworkProvider::WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count)
{
    animation.BuildAnimationStates();
    Animation::States& states = animation.GetStates();
    // Stops at the shorter of the two: with count 5 and 3 states, records 0 to 2 are written and
    // the last two stay untouched.
    for (int32_t i = 0; i < count && size_t(i) < states.size(); ++i)
    {
        const AnimationState& state = *states[size_t(i)];
        records[i] = AnimationStateNetworkRecord{state.IsEnabled(), state.GetWeight(), float(state.GetTime())};
    }
}

void AnimationStateNetworkProvider::ReadStates(Animation& animation, const AnimationStateNetworkRecord* records,
                                               int32_t count)
{
    animation.BuildAnimationStates();
    Animation::States& states = animation.GetStates();
    // Records carry no name or id, so record i goes to whatever state is at position i; both sides
    // need the same state order. Surplus records are ignored and surplus states keep their values.
    for (int32_t i = 0; i < count && size_t(i) < states.size(); ++i)
    {
        AnimationState& state = *states[size_t(i)];
        state.SetEnabled(records[i].enabled);
        state.SetWeight(records[i].weight);
        state.SetTime(records[i].time);
    }
}

void CreateAnimationStateNetworkProvider()
{
    // A repeated call publishes the existing provider again instead of leaking it.
    if (g_NetworkProvider == nullptr)
        g_NetworkProvider = new AnimationStateNetworkProvider;
    SetAnimationStateNetworkProvider(g_NetworkProvider);
}

void DestroyAnimationStateNetworkProvider()
{
    // Unpublished before the delete so that no pointer to freed memory stays behind; a different
    // provider published meanwhile is left in place.
    if (GetAnimationStateNetworkProvider() == g_NetworkProvider)
        SetAnimationStateNetworkProvider(nullptr);
    delete g_NetworkProvider;
    g_NetworkProvider = nullptr;
}
