#pragma once

#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/UI/Graphic.h"
#include "ScriptAPI/UI/GraphicModifiers.h"
#include "ScriptAPI/UI/UIBehaviour.h"
#include "ScriptAPI/UI/VertexHelper.h"

// MirelEngine.UI.BaseMeshEffect: the base of the components that rewrite the mesh of the graphic
// on their object after it was populated. The graphic hands its mesh builder to every mesh
// modifier on its object, enabled or not; enabling or disabling an effect marks the graphic's
// vertices dirty so the mesh is rebuilt with or without it. Main thread only.
namespace MirelEngine::UI
{

class BaseMeshEffect : public UIBehaviour, public IMeshModifier
{
    MIREL_CLASS(BaseMeshEffect, UIBehaviour, "MirelEngine.UI", "BaseMeshEffect")
    MIREL_IMPLEMENTS(IMeshModifier)

    MIREL_FIELD_F(Ref<Graphic>, m_Graphic, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);

    // The graphic on the same object, looked up again while the cached one is missing.
    Ref<Graphic> get_graphic();
    MIREL_METHOD(get_graphic)

    // Through a builder made from the mesh; the builder is disposed on every way out.
    void ModifyMesh(Ref<Mesh> mesh) override;
    void ModifyMesh(Ref<VertexHelper> vh) override = 0;
    MIREL_METHOD_SIG(ModifyMesh, void (BaseMeshEffect::*)(Ref<Mesh>))

protected:
    void OnEnable() override { DirtyGraphic(); }
    void OnDisable() override { DirtyGraphic(); }
    void OnDidApplyAnimationProperties() override { DirtyGraphic(); }

private:
    void DirtyGraphic();
};

} // namespace MirelEngine::UI
