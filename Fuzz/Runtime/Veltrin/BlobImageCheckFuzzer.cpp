// Takes the input, after a leading byte that picks the record, as a relocatable image copied to a
// 16-aligned address (a value array, skeleton, pose, avatar memory or controller memory); an image
// the check accepts is read field by field through its offsets.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Veltrin/BlobImage.h"

#include <cstring>
#include <vector>

using namespace veltrin;

// Feeds raw bytes to the image checks and then reads what an accepted image points to, so that a
// check which accepts too much ends in a bad read here. Each case runs its check before the cast,
// and from then on the loops take the counts and offsets in the image as they are. A rejected
// image is dropped, and the copied image lives only for the one call.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    // An input too short to give the selector ends here, so the code below sees only the bytes
    // after it.
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    // Counted in 16-byte elements for the alignment and rounded up: 40 bytes give 40 / 16 + 1 = 3
    // elements, or 48 bytes. The extra one also gives an empty image a real address.
    std::vector<float4> storage(size / 16 + 1);
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size != 0)
        std::memcpy(storage.data(), data, size);
    const void* image = storage.data();
    float sum = 0.0f;
    // The remainder picks the record, so 7 gives 7 % 5 = 2, which has no case of its own and
    // reaches the skeleton pose under default.
    switch (selector % 5)
    {
        case 0:
            // The check gets the input's size, not the rounded-up storage size, so the padding is
            // not part of the image.
            if (CheckValueArrayImage(image, size))
            {
                const ValueArray& v = *static_cast<const ValueArray*>(image);
                for (uint32_t i = 0; i < v.m_BoolCount; ++i)
                    sum += v.m_BoolValues[i] ? 1.0f : 0.0f;
                for (uint32_t i = 0; i < v.m_IntCount; ++i)
                    sum += float(v.m_IntValues[i]);
                for (uint32_t i = 0; i < v.m_FloatCount; ++i)
                    sum += v.m_FloatValues[i];
                for (uint32_t i = 0; i < v.m_PositionCount; ++i)
                    sum += v.m_PositionValues[i].x;
                for (uint32_t i = 0; i < v.m_QuaternionCount; ++i)
                    sum += v.m_QuaternionValues[i].w;
                for (uint32_t i = 0; i < v.m_ScaleCount; ++i)
                    sum += v.m_ScaleValues[i].z;
            }
            break;
        case 1:
            if (CheckSkeletonImage(image, size))
            {
                const Skeleton& s = *static_cast<const Skeleton*>(image);
                // One count bounds both the node and the id array. The parent id is only added up,
                // not followed.
                for (uint32_t i = 0; i < s.m_Count; ++i)
                    sum += float(s.m_Node[i].m_ParentId) + float(s.m_ID[i]);
                for (uint32_t i = 0; i < s.m_AxesCount; ++i)
                    sum += s.m_AxesArray[i].m_Length;
            }
            break;
        case 3:
            if (CheckAvatarMemoryImage(image, size))
            {
                const AvatarMemory& m = *static_cast<const AvatarMemory*>(image);
                sum += m.m_PivotWeight + (m.m_FirstEval ? 1.0f : 0.0f) + m.m_AvatarX.q.w;
            }
            break;
        case 4:
            if (CheckControllerMemoryImage(image, size))
            {
                const animation::ControllerMemory& m = *static_cast<const animation::ControllerMemory*>(image);
                for (uint32_t i = 0; i < m.m_StateMachineCount; ++i)
                {
                    // Two steps of indirection: the entry in the array is followed to a machine,
                    // whose own count then bounds its weight array.
                    const animation::StateMachineMemory& machine = *m.m_StateMachineMemory[i];
                    sum += machine.m_TransitionTime + (machine.m_InTransition ? 1.0f : 0.0f);
                    for (uint32_t k = 0; k < machine.m_MotionSetCount; ++k)
                        sum += machine.m_MotionSetAutoWeightArray[k];
                }
                for (uint32_t i = 0; i < m.m_LayerCount; ++i)
                    sum += m.m_LayerWeights[i];
                const ValueArray& v = *m.m_Values;
                for (uint32_t i = 0; i < v.m_BoolCount; ++i)
                    sum += v.m_BoolValues[i] ? 1.0f : 0.0f;
                for (uint32_t i = 0; i < v.m_ScaleCount; ++i)
                    sum += v.m_ScaleValues[i].z;
                sum += float(m.m_FirstEval) + (m.m_InPlayback ? 1.0f : 0.0f);
            }
            break;
        default:
            if (CheckSkeletonPoseImage(image, size))
            {
                const SkeletonPose& p = *static_cast<const SkeletonPose*>(image);
                for (uint32_t i = 0; i < p.m_Count; ++i)
                    sum += p.m_X[i].s.x;
            }
            break;
    }
    (void)sum;
    return 0;
}
