/*
 * Loads, holds and releases the compiled controller constant together with its clips, name table
 * and behaviours. Transfer moves the stored fields in order, and TransferConstant places the
 * constant in the asset's own allocator and decides whether it is valid. InitializeAfterLoad then
 * resolves the clip references and builds the shared bindings once. ReleaseContents undoes both
 * stages, and clip messages are passed on to the controller's users.
 */
#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Veltrin/ControllerConstant.h"

#include <algorithm>

namespace
{
// The cast relies on RegisterMessageHandlers binding this handler to kClassID, so the receiver is
// an AnimatorController. Modified and deleted clips both end up here.
void OnClipModified(Object& receiver, int32_t, MessagePayload&)
{
    static_cast<AnimatorController&>(receiver).NotifyUsers(kOnDidModifyAnimatorController);
}
} // namespace

AnimatorController::AnimatorController(MemoryLabel label)
    : RuntimeAnimatorController(label), m_Allocator(4096, kMemAnimation)
{
}

AnimatorController::~AnimatorController()
{
    // After CleanupBeforeDestroy this is a second release, which then meets null pointers and
    // empty containers.
    ReleaseContents();
}

void AnimatorController::InitializeClass()
{
    if (GetMessageHandler() != nullptr)
        RegisterMessageHandlers();
}

void AnimatorController::RegisterMessageHandlers()
{
    RegisterClassMessageHandler(kClassID, kOnDidModifyMotion, &OnClipModified, 0);
    RegisterClassMessageHandler(kClassID, kOnDidDeleteMotion, &OnClipModified, 0);
}

void AnimatorController::ReleaseContents()
{
    // The constant lives in the allocator; the value set has its own storage.
    DestroyClipSetBindings(m_ClipBindings);
    m_ClipBindings = nullptr;
    m_Controller = nullptr;
    m_Valid = true;
    m_TOS.clear();
    // The constant gets no destroy call of its own, so both pointers are dropped before the memory
    // behind them goes.
    m_Allocator.Reset();
    Clips().swap(m_AnimationClips);
    Behaviours().swap(m_StateMachineBehaviours);
    StateMachineBehaviourRanges().swap(m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges);
    // Swapping with an empty temporary gives the storage back, where clear() could keep the
    // capacity.
    std::vector<uint32_t>().swap(m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices);
}

void AnimatorController::CleanupBeforeDestroy()
{
    ReleaseContents();
    Super::CleanupBeforeDestroy();
}

void AnimatorController::InitializeAfterLoad(int)
{
    // Existing bindings are kept as they are. GetAsset() is also null for a constant that failed
    // its check, so such a constant is not bound.
    if (m_ClipBindings != nullptr || GetAsset() == nullptr)
        return;
    UpdateClipDependencies();
    std::vector<AnimationClip*> clips;
    clips.reserve(m_AnimationClips.size());
    for (const PPtr<AnimationClip>& reference : m_AnimationClips)
    {
        Object* object = DereferenceInstanceID(reference.GetInstanceID());
        // A missing or wrongly typed clip keeps its place as null, because motions name clips by
        // index: with the second of three gone the list is {A, null, C} and index 2 still means C.
        clips.push_back(object != nullptr && IsDerivedFrom(*object, AnimationClip::kClassID)
                            ? static_cast<AnimationClip*>(object)
                            : nullptr);
    }
    m_ClipBindings = BuildControllerClipSetBindings(m_Controller, clips);
}

core::string AnimatorController::StringFromID(uint32_t id) const
{
    const auto found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : core::string();
}

void AnimatorController::MakeEmptyConstant(uint64_t reserve)
{
    // A stored size of 0 reserves nothing: the constant then goes to an ordinary block.
    if (reserve > 0)
        m_Allocator.Reserve(size_t(reserve));
    m_Controller = veltrin::memory::New<veltrin::animation::ControllerConstant>(m_Allocator, 16);
    if (m_Controller == nullptr)
        veltrin::FailBlobAllocation();
}

template <class TransferFunction>
void AnimatorController::TransferConstant(TransferFunction& transfer)
{
    // Describing the layout needs just a temporary, so neither the allocator nor m_Controller is
    // touched.
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        veltrin::animation::ControllerConstant temporary;
        transfer.Transfer(temporary, "m_Controller");
    }
    else
    {
        // With a stored size of 1,000,000 and 100 bytes left, the reserve is 200 plus the size of
        // an empty constant. A constant that already exists is read into again.
        if constexpr (TransferFunction::IsReading())
        {
            // A size beyond what the stream could hold is not believed; a smaller one only costs
            // further blocks.
            if (m_Controller == nullptr)
                MakeEmptyConstant(std::min<uint64_t>(m_ControllerSize, transfer.GetRemainingBytes() * 2 +
                                                                           sizeof(veltrin::animation::ControllerConstant)));
        }
        else if (m_Controller == nullptr)
            MakeEmptyConstant(m_ControllerSize);
        // The allocator travels as user data for the length of this one transfer, and the previous
        // value is put back for the fields that follow.
        void* previous = transfer.GetUserData();
        transfer.SetUserData(static_cast<veltrin::memory::Allocator*>(&m_Allocator));
        transfer.Transfer(*m_Controller, "m_Controller");
        transfer.SetUserData(previous);
        if constexpr (TransferFunction::IsReading())
        {
            // A stream that ran out or lied about a count leaves a constant nothing may evaluate.
            m_Valid = !TransferRanOutOfData(transfer) && veltrin::animation::CheckControllerConstant(*m_Controller, GetName());
        }
    }
}

template <class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    // A remapping pass visits just the two lists of object references and leaves the constant and
    // its allocator alone.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    }
    else
    {
        if constexpr (!TransferFunction::IsConvertingRead())
            transfer.Align();
        // The size has to come before the constant, since MakeEmptyConstant reserves by it when
        // reading.
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
        TransferConstant(transfer);
        TransferAnimationNameTable(transfer, m_TOS);
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
        transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
        transfer.Align();
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(AnimatorController)
