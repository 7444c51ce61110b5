#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// MirelEngine.LayerMask: 32 bits, bit i selecting layer i. Names map to layers through the
// project's layer table on the native side. Main thread for the lookup.
namespace MirelEngine
{

struct LayerMask
{
    MIREL_VALUE_TYPE(LayerMask, "MirelEngine", "LayerMask")
    MIREL_FIELD_F(int32_t, m_Mask, Mirel::ScriptRuntime::kFieldPrivate);

    // The index of the layer with exactly this name, or -1; a null name raises
    // NullReferenceException.
    static int32_t NameToLayer(Ref<System::String> layerName) { return s_NameToLayer(layerName.Get()); }

    MIREL_BOUND_MEMBER(s_NameToLayer, int32_t(System::String*), "MirelEngine.LayerMask::NameToLayer(System.String)");
};
static_assert(sizeof(LayerMask) == 4);

// The value unchanged, in both directions.
inline int32_t LayerMaskIntConversion(LayerMask mask) { return mask.m_Mask; }
inline LayerMask LayerMaskIntConversion(int32_t value) { return LayerMask{value}; }

} // namespace MirelEngine
