/*
 * Transfers the muscle clip record field by field and checks a loaded one before it is evaluated.
 * The check matters because the index array links each slot to a curve, a start and stop pair and
 * a reference value through one number, which the evaluation uses without testing it.
 */
#include "Runtime/Veltrin/MuscleClip.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Serialize/TransferKinds.h"

namespace veltrin
{
namespace animation
{
ClipMuscleConstant::ClipMuscleConstant()
{
    // A slot left at 0 would be bound to curve 0, so unbound has to be written out.
    for (uint32_t i = 0; i < kClipIndexCount; ++i)
        m_IndexArray[i] = -1;
}

template <class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    // Decided at compile time: for a transfer that remaps object references, the whole field list
    // is left out.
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
            // Has to come after the loop blend is read, since it copies that value over whatever
            // m_LoopTime held.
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

bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, const char*& error)
{
    // A null clip passes this step but counts as having zero curves, so each slot must then be -1.
    if (!constant.m_Clip.IsNull() && !ValidateClipCounts(*constant.m_Clip, error))
        return false;
    // The evaluation samples a bound slot's curve and reads its start, stop and reference values by
    // the same index, unchecked.
    const uint64_t curves = constant.m_Clip.IsNull() ? 0 : uint64_t(constant.m_Clip->m_StreamedClip.curveCount) +
                                                               constant.m_Clip->m_DenseClip.m_CurveCount +
                                                               constant.m_Clip->m_ConstantClip.m_Count;
    // The reference pose is optional: with a null array or a zero count, its bound is not tested.
    const bool hasReference = !constant.m_ValueArrayReferencePose.IsNull() && constant.m_ValueArrayReferencePoseCount != 0;
    for (uint32_t slot = 0; slot < kClipIndexCount; ++slot)
    {
        const int32_t index = constant.m_IndexArray[slot];
        if (index == -1)
            continue;
        // With 10 streamed, 4 dense and 2 constant curves, indices 0 to 15 pass and 16 is refused.
        // The total is summed in 64 bits so that large counts cannot wrap to a small limit.
        // Negative values other than -1 stop here, which the unsigned casts below rely on.
        if (index < 0 || uint64_t(index) >= curves)
        {
            error = "its index array names a curve the clip does not have";
            return false;
        }
        if (uint32_t(index) >= constant.m_ValueArrayDeltaCount || constant.m_ValueArrayDelta.IsNull())
        {
            error = "its index array names a curve without stored start and stop values";
            return false;
        }
        if (hasReference && uint32_t(index) >= constant.m_ValueArrayReferencePoseCount)
        {
            error = "its index array names a curve outside its reference pose";
            return false;
        }
    }
    return true;
}

// The log line needs a string in both places, so a null asset name is printed as an empty one.
bool CheckClipMuscleConstant(const ClipMuscleConstant& constant, const char* assetName)
{
    const char* error = "";
    if (ValidateClipMuscleConstant(constant, error))
        return true;
    MIREL_LOG_ERROR("The animation clip '%s' cannot be used: %s.", assetName != nullptr ? assetName : "", error);
    return false;
}

// ClipMuscleConstant::Transfer is a template defined in this source file, so other units can link
// only to the instantiations made here.
MIREL_INSTANTIATE_TRANSFERS(ValueDelta)
MIREL_INSTANTIATE_TRANSFERS(ClipMuscleConstant)
} // namespace animation
} // namespace veltrin
