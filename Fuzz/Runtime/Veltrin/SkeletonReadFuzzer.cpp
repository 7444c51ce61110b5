// Reads the input as a stored skeleton in every read kind; a skeleton the check accepts converts
// whole poses and every node's chain between local and global space, in both forms.
#include "Fuzz/Runtime/Veltrin/VeltrinStoredFuzz.h"
#include "Runtime/Veltrin/Skeleton.h"

using namespace veltrin;

// Runs an accepted skeleton through the pose conversions, first over whole poses and then node by
// node. The four poses are sized by the skeleton's own count and shared by all the steps, so each
// conversion works on what earlier ones left behind.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    veltrinfuzz::CheckEveryKind<Skeleton>(
        data, size, [](const Skeleton& s, const char*& error) { return skeleton::ValidateSkeleton(s, error); },
        [](const Skeleton& s, memory::Allocator& allocator) {
            fuzz::RequireFits(s.m_Count, 8, 1u << 30);
            SkeletonPose* local = skeleton::CreateSkeletonPose(s.m_Count, allocator);
            SkeletonPose* global = skeleton::CreateSkeletonPose(s.m_Count, allocator);
            SkeletonMatrixPose* matrices = skeleton::CreateSkeletonMatrixPose(s.m_Count, allocator);
            SkeletonMatrixPose* globalMatrices = skeleton::CreateSkeletonMatrixPose(s.m_Count, allocator);
            skeleton::LocalToGlobalPose(s, *local, *global);
            // The matrix form is made from the local pose first, since the global matrices on the
            // next line are computed from it.
            skeleton::PoseToMatrixPose(*local, *matrices);
            skeleton::LocalToGlobalMatrixPose(s, *matrices, *globalMatrices);
            // Each node starts four chain walks, so the cap keeps a large skeleton to 64 * 4 = 256
            // of them.
            for (uint32_t i = 0; i < s.m_Count && i < 64; ++i)
            {
                skeleton::LocalToGlobalChain(s, *local, *global, int32_t(i), 0);
                skeleton::GlobalToLocalChain(s, *global, *local, int32_t(i), 0);
                skeleton::GlobalToLocalMatrixChain(s, *globalMatrices, *matrices, int32_t(i), 0);
                // Both ends are the same node here, which covers the shortest chain, while the
                // calls above run between node i and node 0.
                skeleton::GlobalRotationChain(s, *local, *global, int32_t(i), int32_t(i));
            }
        });
    return 0;
}
