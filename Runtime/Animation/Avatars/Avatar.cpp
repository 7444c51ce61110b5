/*
 * Reads, writes and checks the avatar constant, which lives in m_Allocator together with what is
 * built for it, and tells the linked users when it is loaded or about to go. Transfer brings in
 * the size, the constant and then the name table; after a read, TransferConstant decides m_Valid.
 * Until that is true for an existing constant, GetAvatarConstant gives null and IsHuman is false.
 */
#include "Runtime/Animation/Avatars/Avatar.h"

#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Veltrin/Avatar/AvatarRecords.h"

#include <algorithm>

Avatar::Avatar(MemoryLabel label) : NamedObject(label), m_Allocator(4096, kMemAnimation), m_Users(*this, kMemDynamicArray) {}

Avatar::~Avatar()
{
    // The constant is memory of m_Allocator, so the pointer is dropped before the allocator is
    // reset.
    m_Users.Clear();
    m_TOS.clear();
    m_AvatarConstant = nullptr;
    m_Allocator.Reset();
}

void Avatar::NotifyUsers()
{
    MessagePayload data;
    m_Users.SendMessage(kOnDidModifyAvatar, data);
}

void Avatar::CleanupBeforeDestroy()
{
    // Users hear of the change while the constant and the name table still exist; the destructor
    // clears them afterwards.
    NotifyUsers();
    Super::CleanupBeforeDestroy();
}

void Avatar::InitializeAfterLoad(int)
{
    NotifyUsers();
}

bool Avatar::IsHuman() const
{
    const veltrin::AvatarConstant* constant = GetAvatarConstant();
    return constant != nullptr && veltrin::AvatarHasHuman(*constant);
}

void Avatar::CheckConsistency()
{
    if (m_Valid)
        RebuildHumanSkeletonIndex();
}

void Avatar::RebuildHumanSkeletonIndex()
{
    // The member is read directly because TransferConstant calls this before it has set m_Valid
    // for the data just read.
    veltrin::AvatarConstant* constant = m_AvatarConstant;
    if (constant == nullptr || !veltrin::AvatarHasHuman(*constant) || constant->m_AvatarSkeleton.IsNull())
        return;
    const veltrin::Skeleton& human = *constant->m_Human->m_Skeleton;
    const uint32_t count = human.m_Count;
    // A map of the right length is kept, so repeated calls allocate nothing. With 25 human nodes,
    // a stored count of 25 stays and a count of 0 is rebuilt.
    if (constant->m_HumanSkeletonIndexCount == count && !constant->m_HumanSkeletonIndexArray.IsNull())
        return;
    bool ok = false;
    int32_t* index = veltrin::memory::NewArray<int32_t>(m_Allocator, count, ok, 4);
    if (!ok || index == nullptr)
        return;
    std::fill(index, index + count, 0);
    veltrin::skeleton::BuildSkeletonIndexArray(human, *constant->m_AvatarSkeleton, index);
    // The earlier array stays in the allocator until the avatar goes.
    constant->m_HumanSkeletonIndexArray = index;
    // Set only once the new array is in place: a failed allocation returns earlier and leaves the
    // old array and count as a pair.
    constant->m_HumanSkeletonIndexCount = count;
}

template <class TransferFunction>
void Avatar::TransferConstant(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        veltrin::AvatarConstant temporary;
        transfer.Transfer(temporary, "m_Avatar");
    }
    else if constexpr (TransferFunction::IsReading())
    {
        if (m_AvatarConstant == nullptr)
        {
            // The stored size reserves the first block; a size beyond what the stream could hold is
            // not believed, and a smaller one only means more blocks.
            const uint64_t bound = transfer.GetRemainingBytes() * 2 + sizeof(veltrin::AvatarConstant);
            // With 1000 bytes left, a stored size of 10000000 reserves no more than 2000 bytes
            // plus one constant.
            m_Allocator.Reserve(size_t(std::min<uint64_t>(m_AvatarSize, bound)));
            m_AvatarConstant = veltrin::memory::New<veltrin::AvatarConstant>(m_Allocator, 16);
            if (m_AvatarConstant == nullptr)
                veltrin::FailBlobAllocation();
        }
        // The previous user data is put back afterwards, so the fields that follow see what the
        // stream's owner set.
        void* previous = transfer.GetUserData();
        transfer.SetUserData(static_cast<veltrin::memory::Allocator*>(&m_Allocator));
        transfer.Transfer(*m_AvatarConstant, "m_Avatar");
        transfer.SetUserData(previous);
        // A stored constant without its human-to-avatar node map gets one before the checks.
        RebuildHumanSkeletonIndex();
        // A stream that ran out or lied about a count leaves a constant nothing may evaluate.
        m_Valid = !TransferRanOutOfData(transfer) && veltrin::animation::CheckAvatarConstant(*m_AvatarConstant, GetName());
    }
    else
    {
        // An avatar without a constant writes a default one, so the fields in the stream stay the
        // same.
        veltrin::AvatarConstant empty;
        void* previous = transfer.GetUserData();
        transfer.SetUserData(static_cast<veltrin::memory::Allocator*>(&m_Allocator));
        transfer.Transfer(m_AvatarConstant != nullptr ? *m_AvatarConstant : empty, "m_Avatar");
        transfer.SetUserData(previous);
    }
}

template <class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        // Must come before the constant: TransferConstant sizes its first block from this value.
        transfer.Transfer(m_AvatarSize, "m_AvatarSize");
        TransferConstant(transfer);
        TransferAnimationNameTable(transfer, m_TOS);
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Avatar)
