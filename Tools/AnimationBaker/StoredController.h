#pragma once

// The controller asset's stored fields laid out around a constant that was built in code, so that
// the asset can be read from them as a loaded file would give it: the builders that make controller
// assets and the tests of the asset, its playable and the animator share this one layout.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Veltrin/ControllerConstant.h"

#include <cstdint>
#include <map>
#include <vector>

namespace animationbaker
{
struct StoredController
{
    core::string m_Name = "Locomotion";
    uint32_t m_ControllerSize = 0;
    veltrin::animation::ControllerConstant* m_Controller = nullptr;
    std::map<uint32_t, core::string> m_TOS;
    std::vector<PPtr<AnimationClip>> m_AnimationClips;
    StateMachineBehaviourVectorDescription m_Description;
    std::vector<StateMachineBehaviourReference> m_Behaviours;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
        transfer.Transfer(*m_Controller, "m_Controller");
        transfer.Transfer(m_TOS, "m_TOS");
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_Description, "m_StateMachineBehaviourVectorDescription");
        transfer.Transfer(m_Behaviours, "m_StateMachineBehaviours");
        transfer.Align();
    }
};
} // namespace animationbaker
