#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// MirelEngine.RectDrivingTracker: the rectangle-driving tracker of the UI layout, a value type
// without fields. Both members do nothing in this system; the layout code calls them freely. Any
// thread.
namespace MirelEngine
{

struct RectDrivingTracker
{
    MIREL_VALUE_TYPE(RectDrivingTracker, "MirelEngine", "RectDrivingTracker")

    // (driver, the driven rectangle transform, the driven properties): nothing.
    void Add(Ref<System::Object> /*driver*/, Ref<System::Object> /*rectTransform*/, int32_t /*drivenProperties*/) {}
    void Clear() {}
};

} // namespace MirelEngine
