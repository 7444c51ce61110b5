#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/UI/VertexHelper.h"

// What components beside a graphic implement to change what it draws: a mesh modifier edits the
// freshly built mesh, a material modifier replaces the material it renders with. The graphic asks
// every one on its own object, in component order, each time it rebuilds. Main thread.
namespace MirelEngine::UI
{

class IMeshModifier
{
    MIREL_INTERFACE(IMeshModifier, "MirelEngine.UI", "IMeshModifier")
    // Kept for old modifiers; the graphic calls it only on its legacy mesh path.
    virtual void ModifyMesh(Ref<Mesh> mesh) = 0;
    virtual void ModifyMesh(Ref<VertexHelper> verts) = 0;
    MIREL_METHOD_SIG(ModifyMesh, void (IMeshModifier::*)(Ref<Mesh>))
    MIREL_METHOD_SIG(ModifyMesh, void (IMeshModifier::*)(Ref<VertexHelper>))

protected:
    ~IMeshModifier() = default;
};

class IMaterialModifier
{
    MIREL_INTERFACE(IMaterialModifier, "MirelEngine.UI", "IMaterialModifier")
    virtual Ref<Material> ModifyMaterial(Ref<Material> baseMaterial) = 0;
    MIREL_METHOD(ModifyMaterial)

protected:
    ~IMaterialModifier() = default;
};
} // namespace MirelEngine::UI
