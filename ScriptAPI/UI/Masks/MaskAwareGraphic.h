#pragma once

#include "ScriptAPI/Events/SerializedEvent.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/UI/Graphic.h"
#include "ScriptAPI/UI/GraphicModifiers.h"
#include "ScriptAPI/UI/Masks/MaskInterfaces.h"
#include "ScriptAPI/UI/Masks/RectMask2D.h"

// MirelEngine.UI.MaskAwareGraphic: the base of every graphic that stencil masks can mask and
// rectangle masks can clip and cull. It counts the masks enclosing it (its stencil depth) and
// renders with a shared stencil copy of its material that draws only where all of them wrote;
// it registers with the nearest rectangle mask and keeps the canvas renderer's cull flag. The
// stencil copy comes from StencilMaterial and is given back when replaced or on disable. Main
// thread only.
namespace MirelEngine::UI
{

class CullChangedEvent final : public SerializedEventT<bool>
{
    MIREL_CLASS(CullChangedEvent, SerializedEventT<bool>, "MirelEngine.UI", "CullChangedEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

class MaskAwareGraphic : public Graphic, public IStencilMaskable, public IRectClippable, public IMaterialModifier
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MaskAwareGraphic, Graphic, "MirelEngine.UI", "MaskAwareGraphic")
    MIREL_IMPLEMENTS(IStencilMaskable)
    MIREL_IMPLEMENTS(IRectClippable)
    MIREL_IMPLEMENTS(IMaterialModifier)
    using Vector3Array = Mirel::ScriptRuntime::ManagedArray<Vector3>;
    MaskAwareGraphic();

    MIREL_FIELD_F(bool, m_StencilDirty, Mirel::ScriptRuntime::kFieldFamily, System::NonSerializedAttribute) = true;
    MIREL_FIELD_F(Ref<Material>, m_MaskMaterial, Mirel::ScriptRuntime::kFieldFamily, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<RectMask2D>, m_ClipParent, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_Maskable, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;
    MIREL_FIELD_F(Ref<CullChangedEvent>, m_OnCullChanged, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(int32_t, m_StencilDepth, Mirel::ScriptRuntime::kFieldFamily, System::NonSerializedAttribute) = 0;
    MIREL_FIELD_F(Ref<Vector3Array>, m_WorldCorners, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);

    bool get_maskable() { return m_Maskable; }
    void set_maskable(bool value);
    Ref<CullChangedEvent> get_onCullChanged() { return m_OnCullChanged; }
    void set_onCullChanged(Ref<CullChangedEvent> value) { m_OnCullChanged = value; }
    // The graphic's rect in the space of its canvas's root canvas.
    Rect get_rectInRootCanvas();
    MIREL_METHOD(get_maskable)
    MIREL_METHOD(set_maskable)
    MIREL_METHOD(get_onCullChanged)
    MIREL_METHOD(set_onCullChanged)
    MIREL_METHOD(get_rectInRootCanvas)

    // The stencil copy that draws under all enclosing masks, or the base material.
    Ref<Material> ModifyMaterial(Ref<Material> baseMaterial) override;
    MIREL_METHOD(ModifyMaterial)

    // Nothing while the renderer reports no movement.
    void UpdateCulling(Rect clipRect, bool validRect) override;
    void ApplyClipRect(Rect clipRect, bool validRect) override;
    // The one place that changes the renderer's cull flag; a change is announced and rebuilds
    // the mesh.
    void SetCulled(bool cull);
    void UpdateClipParent();
    void RefreshClipping() override { UpdateClipParent(); }
    void RefreshMasking() override;
    Ref<RectTransform> get_rectTransform() override { return Graphic::get_rectTransform(); }
    MIREL_METHOD(UpdateCulling)
    MIREL_METHOD(ApplyClipRect)
    MIREL_METHOD(SetCulled)
    MIREL_METHOD(UpdateClipParent)
    MIREL_METHOD(RefreshClipping)
    MIREL_METHOD(RefreshMasking)

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;
};

} // namespace MirelEngine::UI
