#pragma once

// The controller asset an animator plays: the compiled layers and state machines (the controller
// constant, in the asset's own allocator), the texts behind the constant's name ids, the clips its
// motions name by index and the state-machine behaviours of its states. After load it binds the
// clips into the shared value set once; a change of one of its clips reaches every user as
// "OnDidModifyAnimatorController". Main thread, except that loading reads it on the loading thread.

#include "Runtime/Animation/AnimationAssetTransfer.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Veltrin/Memory.h"

#include <cstdint>
#include <map>

class AnimatorController : public RuntimeAnimatorController
{
    MIREL_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController, 91)

public:
    using NameTable = AnimationNameTable;
    static constexpr int kClassVersion = 5;

    explicit AnimatorController(MemoryLabel label);
    ~AnimatorController() override;

    static void InitializeClass();
    // The class's message handlers: a clip's "OnDidModifyMotion" and "OnDidDeleteMotion" go on
    // to the users.
    static void RegisterMessageHandlers();

    void CleanupBeforeDestroy() override;
    // Binds the clips once, when there is a constant.
    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override {}

    // Null before a constant has been read, and for a stored constant that failed its checks.
    const veltrin::animation::ControllerConstant* GetAsset() const override { return m_Valid ? m_Controller : nullptr; }
    const ClipSetBindings* GetAnimationSetBindings() const override { return m_ClipBindings; }
    const Clips& GetAnimationClipsNoCopy() const override { return m_AnimationClips; }
    Clips GetAnimationClips() const override { return m_AnimationClips; }
    core::string StringFromID(uint32_t id) const override;
    const Behaviours& GetBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }

    Clips& GetAnimationClipsForWriting() { return m_AnimationClips; }
    Behaviours& GetBehavioursForWriting() { return m_StateMachineBehaviours; }
    StateMachineBehaviourVectorDescription& GetBehaviourDescriptionForWriting()
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    const NameTable& GetNameTable() const { return m_TOS; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }

private:
    void ReleaseContents();
    void MakeEmptyConstant(uint64_t reserve);
    template <class TransferFunction>
    void TransferConstant(TransferFunction& transfer);

    Clips m_AnimationClips;
    veltrin::memory::ChainedAllocator m_Allocator;
    veltrin::animation::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    ClipSetBindings* m_ClipBindings = nullptr;
    NameTable m_TOS;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    Behaviours m_StateMachineBehaviours;
    bool m_Valid = true;
};
