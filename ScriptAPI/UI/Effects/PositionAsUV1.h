#pragma once

#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/UI/Effects/BaseMeshEffect.h"

// MirelEngine.UI.PositionAsUV1 ("UI/Effects/Position As UV1"): writes each vertex's x and y into
// its second texture coordinate, for shaders that need the position. It applies whenever the
// graphic rebuilds with it present, enabled or not. Main thread only.
namespace MirelEngine::UI
{

class PositionAsUV1 : public BaseMeshEffect
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PositionAsUV1, BaseMeshEffect, "MirelEngine.UI", "PositionAsUV1")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Effects/Position As UV1">)
    PositionAsUV1() {}

    using BaseMeshEffect::ModifyMesh;
    void ModifyMesh(Ref<VertexHelper> vh) override;
    MIREL_METHOD_SIG(ModifyMesh, void (PositionAsUV1::*)(Ref<VertexHelper>))
};

} // namespace MirelEngine::UI
