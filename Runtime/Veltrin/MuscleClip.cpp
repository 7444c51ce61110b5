#include "Runtime/Veltrin/MuscleClip.h"

#include "Runtime/Serialize/TransferKinds.h"

namespace veltrin
{
namespace animation
{
ClipMuscleConstant::ClipMuscleConstant()
{
    for (uint32_t i = 0; i < kClipIndexCount; ++i)
        m_IndexArray[i] = -1;
}

template <class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(2);
        TRANSFER(m_DeltaPose);
        TRANSFER(m_StartX);
        TRANSFER(m_LeftFootStartX);
        TRANSFER(m_RightFootStartX);
        TRANSFER(m_AverageSpeed);
        TRANSFER(m_Clip);
        TRANSFER(m_StartTime);
        TRANSFER(m_StopTime);
        TRANSFER(m_OrientationOffsetY);
        TRANSFER(m_Level);
        TRANSFER(m_CycleOffset);
        TRANSFER(m_AverageAngularSpeed);
        TRANSFER(m_IndexArray);
        TransferBlobArray(transfer, m_ValueArrayDeltaCount, m_ValueArrayDelta, "m_ValueArrayDelta", 4);
        TransferBlobArray(transfer, m_ValueArrayReferencePoseCount, m_ValueArrayReferencePose,
                          "m_ValueArrayReferencePose", 4);
        TRANSFER(m_Mirror);
        TRANSFER(m_LoopTime);
        TRANSFER(m_LoopBlend);
        // Data of the first version had no loop-time flag of its own: the loop blend stood for it.
        if constexpr (TransferFunction::IsConvertingRead())
        {
            if (transfer.IsVersionAtMost(1))
                m_LoopTime = m_LoopBlend;
        }
        TRANSFER(m_LoopBlendOrientation);
        TRANSFER(m_LoopBlendPositionY);
        TRANSFER(m_LoopBlendPositionXZ);
        TRANSFER(m_KeepOriginalOrientation);
        TRANSFER(m_KeepOriginalPositionY);
        TRANSFER(m_KeepOriginalPositionXZ);
        TRANSFER(m_HeightFromFeet);
        transfer.Align();
    }
}

MIREL_INSTANTIATE_TRANSFERS(ValueDelta)
MIREL_INSTANTIATE_TRANSFERS(ClipMuscleConstant)
} // namespace animation
} // namespace veltrin
