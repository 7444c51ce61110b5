#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Modules/ModuleInterfaces.h"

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
    if (!IsDerivedFrom(animator, Animator::kClassID))
        return nullptr;
    return static_cast<Animator&>(animator).GetModuleMember();
}

IAnimation& GetAnimationModuleInstance()
{
    static VeltrinAnimation s_Module;
    return s_Module;
}

int32_t AnimationStateNetworkProvider::GetStateCount(Animation& animation)
{
    animation.BuildAnimationStates();
    return int32_t(animation.GetStateCount());
}

void AnimationStateNetworkProvider::WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count)
{
    animation.BuildAnimationStates();
    Animation::States& states = animation.GetStates();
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
    if (g_NetworkProvider == nullptr)
        g_NetworkProvider = new AnimationStateNetworkProvider;
    SetAnimationStateNetworkProvider(g_NetworkProvider);
}

void DestroyAnimationStateNetworkProvider()
{
    if (GetAnimationStateNetworkProvider() == g_NetworkProvider)
        SetAnimationStateNetworkProvider(nullptr);
    delete g_NetworkProvider;
    g_NetworkProvider = nullptr;
}
