// Reads the input as a stored avatar constant in every read kind, and through the older layouts
// (versions 1 and 2, whose reads repair the constant); a constant the check accepts gets the
// per-animator records made for it, and every human bone, finger bone and index array is reached
// the way evaluation reaches them.
#include "Fuzz/Runtime/Veltrin/VeltrinStoredFuzz.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Veltrin/Avatar/AvatarRecords.h"
#include "Tools/AnimationBaker/AvatarFixtures.h"

using namespace veltrin;
using namespace veltrin::animation;

namespace
{
// Filled once at start-up and only read by the runs after that. Each fixture carries the type tree
// that the converting read below goes through.
std::vector<animationbaker::OldAvatarFixture>* s_OldLayouts = nullptr;
FieldRenames* s_Renames = nullptr;

// Expects a constant that ValidateAvatarConstant has accepted: below, indices are tested for being
// negative but not against the upper end of their arrays, so that part rests on the check.
void Use(const AvatarConstant& c, memory::Allocator& allocator)
{
    // Zero without an avatar skeleton, which makes the reverse index loop below read nothing.
    const uint32_t avatarCount = c.m_AvatarSkeleton.IsNull() ? 0 : c.m_AvatarSkeleton->m_Count;
    for (bool hierarchy : {false, true})
    {
        AvatarOutput* output = CreateAvatarOutput(c, hierarchy, true, allocator);
        fuzz::Require(output != nullptr);
        DestroyAvatarOutput(output, allocator);
    }
    AvatarWorkspace* workspace = CreateAvatarWorkspace(c, allocator);
    fuzz::Require(workspace != nullptr);
    // The two sums give every loaded value a use; their results are not checked. What matters is
    // that each load stays inside its array.
    int64_t reached = 0;
    float touched = 0.0f;
    if (AvatarHasHuman(c))
    {
        const human::Human& human = *c.m_Human;
        const Skeleton& humanSkeleton = *human.m_Skeleton;
        for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
        {
            const int32_t node = human.m_HumanBoneIndex[bone];
            // A negative index means the human has no such bone, so it has to be skipped before it
            // is used as a subscript.
            if (node < 0)
                continue;
            reached += humanSkeleton.m_Node[node].m_ParentId;
            touched += workspace->bodyPose->m_X[node].s.x;
            if (human.m_SkeletonPose.Get() != nullptr)
                touched += human.m_SkeletonPose->m_X[node].t.x;
            // Goes from human node to avatar node: if a bone's node is 5 and entry 5 holds 9, the
            // ID read is the avatar skeleton's number 9. The count is tested first because with
            // zero there is no entry to look at.
            if (c.m_HumanSkeletonIndexCount != 0 && c.m_HumanSkeletonIndexArray[node] >= 0)
                reached += c.m_AvatarSkeleton->m_ID[c.m_HumanSkeletonIndexArray[node]];
            if (human.m_ColliderIndex[bone] >= 0)
                reached += human.m_ColliderArray[human.m_ColliderIndex[bone]].m_Type;
        }
        for (const OffsetPtr<human::Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
            if (!hand->IsNull())
                for (uint32_t i = 0; i < human::kHandBoneCount; ++i)
                    if ((*hand)->m_HandBoneIndex[i] >= 0)
                        reached += humanSkeleton.m_ID[(*hand)->m_HandBoneIndex[i]];
        // Stops at the smaller of the two counts: 10 entries with 6 avatar nodes gives 6 reads.
        for (uint32_t i = 0; i < c.m_HumanSkeletonReverseIndexCount && i < avatarCount; ++i)
            reached += c.m_HumanSkeletonReverseIndexArray[i];
    }
    // Outside the human branch, so constants without a human get here too.
    for (uint32_t i = 0; i < c.m_RootMotionSkeletonIndexCount; ++i)
        if (c.m_RootMotionSkeletonIndexArray[i] >= 0)
            reached += c.m_AvatarSkeleton->m_Node[c.m_RootMotionSkeletonIndexArray[i]].m_ParentId;
    if (c.m_RootMotionBoneIndex >= 0 && c.m_AvatarSkeletonPose.Get() != nullptr)
        touched += c.m_AvatarSkeletonPose->m_X[c.m_RootMotionBoneIndex].q.w;
    (void)reached;
    (void)touched;
    DestroyAvatarWorkspace(workspace, allocator);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    s_OldLayouts = new std::vector<animationbaker::OldAvatarFixture>(animationbaker::BakeOldAvatarFixtures());
    s_Renames = new FieldRenames();
    AddAvatarConstantRenames(*s_Renames);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto validate = [](const AvatarConstant& c, const char*& error) { return ValidateAvatarConstant(c, error); };
    veltrinfuzz::CheckEveryKind<AvatarConstant>(data, size, validate, Use);
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    for (const animationbaker::OldAvatarFixture& layout : *s_OldLayouts)
    {
        for (bool swapped : {false, true})
        {
            // Made anew for each layout and byte order, so no read builds on what an earlier one
            // allocated. The constant, the data read into it and the records made in Use share it.
            memory::ChainedAllocator allocator;
            AvatarConstant* constant = memory::New<AvatarConstant>(allocator, 16);
            MemoryCacheReader source(input);
            TypeTreeConvertingRead transfer(swapped ? kSwapEndianess : kNoTransferOptions, kMemAnimation, &allocator);
            transfer.SetPerReadRenames(s_Renames);
            transfer.Init(source, 0, input.size(), layout.tree.Root());
            transfer.TransferRoot(*constant, AvatarConstant::GetTypeString());
            const char* error = nullptr;
            // A refused constant is no failure; it is dropped without being used, since Use
            // follows its indices.
            if (ValidateAvatarConstant(*constant, error))
                Use(*constant, allocator);
        }
    }
    return 0;
}
