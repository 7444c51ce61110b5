#pragma once

// The avatar constant: the compiled, read-only description of one rig that an avatar asset holds
// and every animator using it shares: the skeleton of the whole hierarchy with its poses, the
// optional human description (which nodes play the human bones, hands, handles, colliders,
// masses, twist and stretch shares) and what root motion on a chosen bone is evaluated from.
// Blob records: created from an allocator, read and written in every transfer kind, checked once
// after a load and then trusted.

#include "Runtime/Veltrin/Blob.h"
#include "Runtime/Veltrin/Human/HumanNames.h"
#include "Runtime/Veltrin/Skeleton.h"

#include <cstdint>

class FieldRenames;

namespace veltrin
{
namespace human
{
constexpr uint32_t kHandBoneCount = 15;

// Per finger bone (finger x 3 + phalange), its node in the human skeleton; -1 when absent.
struct Hand
{
    Hand();
    StaticVector<int32_t, kHandBoneCount> m_HandBoneIndex;

    static const char* GetTypeString() { return "Hand"; }
    static constexpr uint64_t kMinimumStoredSize = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct alignas(16) Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "Handle"; }
    static constexpr uint64_t kMinimumStoredSize = 56;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct alignas(16) Collider
{
    xform m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;

    static const char* GetTypeString() { return "Collider"; }
    static constexpr uint64_t kMinimumStoredSize = 80;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The human description of a rig. A new record holds the defaults (no bones, the default masses
// divided by their sum, scale 1, twist shares 0.5, stretch 0.05).
struct alignas(16) Human
{
    Human();
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<Collider> m_ColliderArray;
    StaticVector<int32_t, kHumanBoneCount> m_HumanBoneIndex;
    StaticVector<float, kHumanBoneCount> m_HumanBoneMass;
    StaticVector<int32_t, kHumanBoneCount> m_ColliderIndex;
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    static const char* GetTypeString() { return "Human"; }
    static constexpr uint64_t kMinimumStoredSize = 48;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Every field of the block to its default, the masses normalised (readers and type-tree builds
// start from it).
void InitHuman(Human& human);
void InitHand(Hand& hand);
// The default relative mass of a human bone before normalisation (the 24 sum to 82).
float GetDefaultHumanBoneMass(int32_t bone);
} // namespace human

namespace animation
{
struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<human::Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    static constexpr int kStoredVersion = 3;
    static const char* GetTypeString() { return "AvatarConstant"; }
    static constexpr uint64_t kMinimumStoredSize = 16;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A constant referring to the given records (any may be null; they stay the caller's) that owns
// only its index arrays. Null when the allocator is exhausted.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose,
                                     human::Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator);
// Releases the index arrays and the record; null does nothing.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);

// The older field names a converting read accepts, into a set or the global one (once, when the
// animation classes register).
void AddAvatarConstantRenames(FieldRenames& renames);
void RegisterAvatarConstantRenames();

// Checks a constant read from stored bytes once, before anything evaluates it: skeletons well
// formed, poses as long as their skeletons, every index array as long as the skeleton it maps and
// every node, human bone, finger bone and collider index inside what it indexes. False with the
// reason in error; evaluation then trusts the constant.
bool ValidateAvatarConstant(const AvatarConstant& constant, const char*& error);
// The same, reporting a refusal as an error naming the asset.
bool CheckAvatarConstant(const AvatarConstant& constant, const char* assetName);
} // namespace animation

using animation::AvatarConstant;
} // namespace veltrin
