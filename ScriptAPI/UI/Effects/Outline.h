#pragma once

#include "ScriptAPI/UI/Effects/Shadow.h"

// MirelEngine.UI.Outline ("UI/Effects/Outline"): four shadow copies of the graphic's mesh, one
// towards each diagonal, under the mesh as populated; the settings are the shadow's. Main thread
// only.
namespace MirelEngine::UI
{

class Outline : public Shadow
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Outline, Shadow, "MirelEngine.UI", "Outline")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Effects/Outline">)
    Outline() {}

    using Shadow::ModifyMesh;
    // Five times the source stream: the four copies, then the mesh as populated.
    void ModifyMesh(Ref<VertexHelper> vh) override;
    MIREL_METHOD_SIG(ModifyMesh, void (Outline::*)(Ref<VertexHelper>))
};

} // namespace MirelEngine::UI
