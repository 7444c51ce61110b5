#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/RectTransform.h"

// MirelEngine.DrivenRectTracker: which properties of which rect transforms a component drives, for
// the tools to lock. The player has no tools, so Add and Clear record nothing. The masks the UI
// passes: 3840 the four anchor components; 16134 anchors, anchored position and size delta; 5378
// their x components; 10756 their y components. Value type; any thread.
namespace MirelEngine
{

struct DrivenRectTracker
{
    MIREL_VALUE_TYPE(DrivenRectTracker, "MirelEngine", "DrivenRectTracker")

    static constexpr int32_t kAnchors = 3840;
    static constexpr int32_t kAnchorsPositionAndSize = 16134;
    static constexpr int32_t kXAnchorsPositionAndSize = 5378;
    static constexpr int32_t kYAnchorsPositionAndSize = 10756;

    void Add(Ref<Object> /*driver*/, Ref<RectTransform> /*rectTransform*/, int32_t /*drivenProperties*/) {}
    void Clear() {}
    MIREL_METHOD(Add)
    MIREL_METHOD(Clear)
};

} // namespace MirelEngine
