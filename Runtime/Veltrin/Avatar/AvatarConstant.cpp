#include "Runtime/Veltrin/Avatar/AvatarConstant.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Serialize/TransferKinds.h"

namespace veltrin
{
namespace human
{
namespace
{
constexpr float kDefaultBoneMass[kHumanBoneCount] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f,
                                                     24.0f, 1.0f,  4.0f,  0.5f, 0.5f, 2.0f, 2.0f, 1.5f,
                                                     1.5f,  0.5f,  0.5f,  0.2f, 0.2f, 0.0f, 0.0f, 0.0f};
}

float GetDefaultHumanBoneMass(int32_t bone)
{
    return kDefaultBoneMass[bone];
}

void InitHand(Hand& hand)
{
    for (uint32_t i = 0; i < kHandBoneCount; ++i)
        hand.m_HandBoneIndex[i] = -1;
}

Hand::Hand()
{
    InitHand(*this);
}

void InitHuman(Human& human)
{
    human.m_RootX = xform();
    human.m_Skeleton = nullptr;
    human.m_SkeletonPose = nullptr;
    human.m_LeftHand = nullptr;
    human.m_RightHand = nullptr;
    human.m_HandlesCount = 0;
    human.m_Handles = nullptr;
    human.m_ColliderCount = 0;
    human.m_ColliderArray = nullptr;
    double sum = 0.0;
    for (int32_t i = 0; i < kHumanBoneCount; ++i)
        sum += double(kDefaultBoneMass[i]);
    for (int32_t i = 0; i < kHumanBoneCount; ++i)
    {
        human.m_HumanBoneIndex[i] = -1;
        human.m_HumanBoneMass[i] = float(double(kDefaultBoneMass[i]) / sum);
        human.m_ColliderIndex[i] = -1;
    }
    human.m_Scale = 1.0f;
    human.m_ArmTwist = 0.5f;
    human.m_ForeArmTwist = 0.5f;
    human.m_UpperLegTwist = 0.5f;
    human.m_LegTwist = 0.5f;
    human.m_ArmStretch = 0.05f;
    human.m_LegStretch = 0.05f;
    human.m_FeetSpacing = 0.0f;
    human.m_HasLeftHand = false;
    human.m_HasRightHand = false;
    human.m_HasTDoF = false;
}

Human::Human()
{
    InitHuman(*this);
}

#define VELTRIN_SKIP_REMAP()                                                                           \
    if constexpr (TransferFunction::IsRemapPPtrTransfer())                                             \
        return;

template <class TransferFunction>
void Hand::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TRANSFER(m_HandBoneIndex);
}

template <class TransferFunction>
void Handle::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TRANSFER(m_X);
    TRANSFER(m_ParentHumanIndex);
    TRANSFER(m_ID);
}

template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TRANSFER(m_X);
    TRANSFER(m_Type);
    TRANSFER(m_XMotionType);
    TRANSFER(m_YMotionType);
    TRANSFER(m_ZMotionType);
    TRANSFER(m_MinLimitX);
    TRANSFER(m_MaxLimitX);
    TRANSFER(m_MaxLimitY);
    TRANSFER(m_MaxLimitZ);
}

template <class TransferFunction>
void Human::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TRANSFER(m_RootX);
    TRANSFER(m_Skeleton);
    TRANSFER(m_SkeletonPose);
    TRANSFER(m_LeftHand);
    TRANSFER(m_RightHand);
    TransferBlobArray(transfer, m_HandlesCount, m_Handles, "m_Handles", 16);
    TransferBlobArray(transfer, m_ColliderCount, m_ColliderArray, "m_ColliderArray", 16);
    TRANSFER(m_HumanBoneIndex);
    TRANSFER(m_HumanBoneMass);
    TRANSFER(m_ColliderIndex);
    TRANSFER(m_Scale);
    TRANSFER(m_ArmTwist);
    TRANSFER(m_ForeArmTwist);
    TRANSFER(m_UpperLegTwist);
    TRANSFER(m_LegTwist);
    TRANSFER(m_ArmStretch);
    TRANSFER(m_LegStretch);
    TRANSFER(m_FeetSpacing);
    TRANSFER(m_HasLeftHand);
    TRANSFER(m_HasRightHand);
    TRANSFER(m_HasTDoF);
    transfer.Align();
}

MIREL_INSTANTIATE_TRANSFERS(Hand)
MIREL_INSTANTIATE_TRANSFERS(Handle)
MIREL_INSTANTIATE_TRANSFERS(Collider)
MIREL_INSTANTIATE_TRANSFERS(Human)
} // namespace human

namespace animation
{
namespace
{
// Every entry in [-1, limit).
bool IndicesInside(const int32_t* indices, uint32_t count, uint32_t limit)
{
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] < -1 || (indices[i] >= 0 && uint32_t(indices[i]) >= limit))
            return false;
    return true;
}

uint32_t NodeCount(const OffsetPtr<Skeleton>& skeleton)
{
    return skeleton.IsNull() ? 0 : skeleton->m_Count;
}

[[nodiscard]] int32_t* NewIndexArray(uint32_t count, memory::Allocator& allocator, bool& ok)
{
    return memory::NewArray<int32_t>(allocator, count, ok, 4);
}

// Data written before the root motion skeleton existed evaluated root motion on the avatar
// skeleton itself; data written before the reverse index array was kept right had it rebuilt.
template <class TransferFunction>
void RepairOlderVersion(AvatarConstant& constant, TransferFunction& transfer)
{
    memory::Allocator* allocator = GetBlobAllocator(transfer);
    if (allocator == nullptr)
        FailBlobAllocation();
    if (transfer.IsVersionAtMost(1) && constant.m_RootMotionBoneIndex != -1)
    {
        if (constant.m_AvatarSkeleton.IsNull())
            constant.m_AvatarSkeleton = CreateBlobRecord<Skeleton>(transfer);
        const Skeleton& avatar = *constant.m_AvatarSkeleton;
        Skeleton* rootMotion = skeleton::CreateSkeleton(avatar.m_Count, avatar.m_AxesCount, *allocator);
        SkeletonPose* pose = skeleton::CreateSkeletonPose(avatar.m_Count, *allocator);
        bool ok = true;
        int32_t* indices = NewIndexArray(avatar.m_Count, *allocator, ok);
        if (rootMotion == nullptr || pose == nullptr || !ok)
            FailBlobAllocation();
        skeleton::CopySkeleton(avatar, *rootMotion);
        if (!constant.m_AvatarSkeletonPose.IsNull())
            skeleton::CopySkeletonPose(*constant.m_AvatarSkeletonPose, *pose);
        for (uint32_t i = 0; i < avatar.m_Count; ++i)
            indices[i] = int32_t(i);
        constant.m_RootMotionSkeleton = rootMotion;
        constant.m_RootMotionSkeletonPose = pose;
        constant.m_RootMotionSkeletonIndexCount = avatar.m_Count;
        constant.m_RootMotionSkeletonIndexArray = indices;
    }
    const human::Human* human = constant.m_Human.Get();
    if (transfer.IsVersionAtMost(2) && human != nullptr && NodeCount(human->m_Skeleton) != 0)
    {
        // The rebuild writes where the stored entries point, so they are checked first; entries
        // that do not fit are left for the check after the load to refuse.
        const uint32_t avatarCount = NodeCount(constant.m_AvatarSkeleton);
        const Skeleton& humanSkeleton = *human->m_Skeleton;
        if (constant.m_HumanSkeletonIndexCount != humanSkeleton.m_Count ||
            !IndicesInside(constant.m_HumanSkeletonIndexArray.Get(), constant.m_HumanSkeletonIndexCount, avatarCount))
            return;
        bool ok = true;
        int32_t* reverse = NewIndexArray(avatarCount, *allocator, ok);
        if (!ok)
            FailBlobAllocation();
        if (avatarCount != 0)
            skeleton::BuildReverseIndexArray(reverse, constant.m_HumanSkeletonIndexArray.Get(), humanSkeleton,
                                             *constant.m_AvatarSkeleton);
        constant.m_HumanSkeletonReverseIndexCount = avatarCount;
        constant.m_HumanSkeletonReverseIndexArray = reverse;
    }
}
} // namespace

template <class TransferFunction>
void AvatarConstant::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(kStoredVersion);
        TRANSFER(m_AvatarSkeleton);
        TRANSFER(m_AvatarSkeletonPose);
        TRANSFER(m_DefaultPose);
        TransferBlobArray(transfer, m_SkeletonNameIDCount, m_SkeletonNameIDArray, "m_SkeletonNameIDArray", 4);
        TRANSFER(m_Human);
        TransferBlobArray(transfer, m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray", 4);
        TransferBlobArray(transfer, m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray,
                          "m_HumanSkeletonReverseIndexArray", 4);
        TRANSFER(m_RootMotionBoneIndex);
        TRANSFER(m_RootMotionBoneX);
        TRANSFER(m_RootMotionSkeleton);
        TRANSFER(m_RootMotionSkeletonPose);
        TransferBlobArray(transfer, m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray,
                          "m_RootMotionSkeletonIndexArray", 4);
        transfer.Align();
        if constexpr (TransferFunction::IsConvertingRead())
            RepairOlderVersion(*this, transfer);
    }
}

MIREL_INSTANTIATE_TRANSFERS(AvatarConstant)

AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose,
                                     human::Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator)
{
    AvatarConstant* constant = memory::New<AvatarConstant>(allocator, 16);
    if (constant == nullptr)
        return nullptr;
    constant->m_AvatarSkeleton = avatarSkeleton;
    constant->m_AvatarSkeletonPose = avatarSkeletonPose;
    constant->m_DefaultPose = defaultPose;
    constant->m_Human = human;
    constant->m_RootMotionSkeleton = rootMotionSkeleton;
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;
    const uint32_t avatarCount = avatarSkeleton != nullptr ? avatarSkeleton->m_Count : 0;
    bool ok = true;
    if (human != nullptr)
    {
        const Skeleton* humanSkeleton = human->m_Skeleton.Get();
        const uint32_t humanCount = humanSkeleton != nullptr ? humanSkeleton->m_Count : 0;
        int32_t* indices = NewIndexArray(humanCount, allocator, ok);
        bool reverseOk = true;
        int32_t* reverse = ok ? NewIndexArray(avatarCount, allocator, reverseOk) : nullptr;
        if (!ok || !reverseOk)
        {
            memory::Delete(allocator, indices);
            memory::Delete(allocator, constant);
            return nullptr;
        }
        if (humanCount != 0)
        {
            if (avatarSkeleton != nullptr)
                skeleton::BuildSkeletonIndexArray(*humanSkeleton, *avatarSkeleton, indices);
            else
                for (uint32_t i = 0; i < humanCount; ++i)
                    indices[i] = -1;
        }
        if (avatarCount != 0)
        {
            if (humanCount != 0)
                skeleton::BuildReverseIndexArray(reverse, indices, *humanSkeleton, *avatarSkeleton);
            else
                for (uint32_t i = 0; i < avatarCount; ++i)
                    reverse[i] = -1;
        }
        constant->m_HumanSkeletonIndexCount = humanCount;
        constant->m_HumanSkeletonIndexArray = indices;
        constant->m_HumanSkeletonReverseIndexCount = avatarCount;
        constant->m_HumanSkeletonReverseIndexArray = reverse;
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr && avatarSkeleton != nullptr)
    {
        int32_t* indices = NewIndexArray(rootMotionSkeleton->m_Count, allocator, ok);
        if (!ok)
        {
            memory::Delete(allocator, constant);
            return nullptr;
        }
        if (indices != nullptr)
            skeleton::BuildSkeletonIndexArray(*rootMotionSkeleton, *avatarSkeleton, indices);
        constant->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_Count;
        constant->m_RootMotionSkeletonIndexArray = indices;
    }
    return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    memory::Delete(allocator, constant->m_HumanSkeletonIndexArray.Get());
    memory::Delete(allocator, constant->m_HumanSkeletonReverseIndexArray.Get());
    memory::Delete(allocator, constant->m_RootMotionSkeletonIndexArray.Get());
    memory::Delete(allocator, constant);
}

void AddAvatarConstantRenames(FieldRenames& renames)
{
    renames.Add("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    renames.Add("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

void RegisterAvatarConstantRenames()
{
    RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

namespace
{
template <class T>
bool BlockPresent(uint32_t count, const OffsetPtr<T>& block)
{
    return count == 0 || !block.IsNull();
}

bool SkeletonValid(const OffsetPtr<Skeleton>& skeleton, const char*& error)
{
    return skeleton.IsNull() || skeleton::ValidateSkeleton(*skeleton, error);
}

// A pose, when present, holds an entry for every node of its skeleton.
bool PoseCovers(const OffsetPtr<SkeletonPose>& pose, uint32_t nodeCount)
{
    return pose.IsNull() || (pose->m_Count >= nodeCount && BlockPresent(pose->m_Count, pose->m_X));
}

bool IndexArrayValid(uint32_t count, const OffsetPtr<int32_t>& indices, uint32_t expectedCount, uint32_t limit)
{
    if (count == 0)
        return true;
    return count == expectedCount && !indices.IsNull() && IndicesInside(indices.Get(), count, limit);
}

bool HumanValid(const AvatarConstant& constant, const human::Human& human, const char*& error)
{
    if (!SkeletonValid(human.m_Skeleton, error))
        return false;
    const uint32_t humanCount = NodeCount(human.m_Skeleton);
    if (!PoseCovers(human.m_SkeletonPose, humanCount))
    {
        error = "the human skeleton's pose is shorter than its skeleton";
        return false;
    }
    if (!BlockPresent(human.m_HandlesCount, human.m_Handles) || !BlockPresent(human.m_ColliderCount, human.m_ColliderArray))
    {
        error = "the human's handles or colliders are missing";
        return false;
    }
    if (!IndicesInside(human.m_HumanBoneIndex.m_Data, human::kHumanBoneCount, humanCount))
    {
        error = "a human bone lies outside the human skeleton";
        return false;
    }
    for (const OffsetPtr<human::Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
    {
        if (!hand->IsNull() && !IndicesInside((*hand)->m_HandBoneIndex.m_Data, human::kHandBoneCount, humanCount))
        {
            error = "a finger bone lies outside the human skeleton";
            return false;
        }
    }
    if (!IndicesInside(human.m_ColliderIndex.m_Data, human::kHumanBoneCount, human.m_ColliderCount))
    {
        error = "a human bone's collider lies outside the colliders";
        return false;
    }
    const uint32_t avatarCount = NodeCount(constant.m_AvatarSkeleton);
    if (!IndexArrayValid(constant.m_HumanSkeletonIndexCount, constant.m_HumanSkeletonIndexArray, humanCount, avatarCount) ||
        !IndexArrayValid(constant.m_HumanSkeletonReverseIndexCount, constant.m_HumanSkeletonReverseIndexArray, avatarCount,
                         humanCount))
    {
        error = "the human skeleton's index arrays do not match the skeletons";
        return false;
    }
    // A human whose skeleton has nodes is always evaluated through both arrays.
    if (humanCount != 0 && (constant.m_HumanSkeletonIndexCount != humanCount ||
                            (avatarCount != 0 && constant.m_HumanSkeletonReverseIndexCount != avatarCount)))
    {
        error = "the human skeleton's index arrays are missing";
        return false;
    }
    return true;
}
} // namespace

bool ValidateAvatarConstant(const AvatarConstant& constant, const char*& error)
{
    if (!SkeletonValid(constant.m_AvatarSkeleton, error) || !SkeletonValid(constant.m_RootMotionSkeleton, error))
        return false;
    const uint32_t avatarCount = NodeCount(constant.m_AvatarSkeleton);
    if (!PoseCovers(constant.m_AvatarSkeletonPose, avatarCount) || !PoseCovers(constant.m_DefaultPose, avatarCount) ||
        !PoseCovers(constant.m_RootMotionSkeletonPose, NodeCount(constant.m_RootMotionSkeleton)))
    {
        error = "a pose is shorter than its skeleton";
        return false;
    }
    if (!BlockPresent(constant.m_SkeletonNameIDCount, constant.m_SkeletonNameIDArray))
    {
        error = "the skeleton's name identifiers are missing";
        return false;
    }
    if (!constant.m_Human.IsNull() && !HumanValid(constant, *constant.m_Human, error))
        return false;
    if (constant.m_RootMotionBoneIndex < -1 ||
        (constant.m_RootMotionBoneIndex >= 0 && uint32_t(constant.m_RootMotionBoneIndex) >= avatarCount))
    {
        error = "the root motion bone lies outside the avatar skeleton";
        return false;
    }
    if (!IndexArrayValid(constant.m_RootMotionSkeletonIndexCount, constant.m_RootMotionSkeletonIndexArray,
                         NodeCount(constant.m_RootMotionSkeleton), avatarCount))
    {
        error = "the root motion skeleton's index array does not match the skeletons";
        return false;
    }
    return true;
}

bool CheckAvatarConstant(const AvatarConstant& constant, const char* assetName)
{
    const char* error = "";
    if (ValidateAvatarConstant(constant, error))
        return true;
    MIREL_LOG_ERROR("The avatar '%s' cannot be used: %s.", assetName != nullptr ? assetName : "", error);
    return false;
}
} // namespace animation
} // namespace veltrin
