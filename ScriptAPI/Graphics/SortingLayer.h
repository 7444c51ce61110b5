#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"

// MirelEngine.SortingLayer: the order value of a sorting layer (its place in the project's layer
// list, the default layer 0); what the UI's hit ordering compares. Main thread.
namespace MirelEngine
{

class SortingLayer final : public System::Object
{
    MIREL_CLASS(SortingLayer, System::Object, "MirelEngine", "SortingLayer")

public:
    // 0 for an id no layer carries.
    static int32_t GetLayerValueFromID(int32_t id) { return s_GetLayerValueFromID(id); }
    MIREL_METHOD(GetLayerValueFromID)

    MIREL_BOUND_MEMBER(s_GetLayerValueFromID, int32_t(int32_t), "MirelEngine.SortingLayer::GetLayerValueFromID(System.Int32)");
};

} // namespace MirelEngine
