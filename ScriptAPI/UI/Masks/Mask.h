#pragma once

#include "ScriptAPI/Canvas/ICanvasRaycastFilter.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/UI/GraphicModifiers.h"
#include "ScriptAPI/UI/UIBehaviour.h"
#include "ScriptAPI/UI/Graphic.h"

// MirelEngine.UI.Mask ("UI/Mask"): masks the content below it by the shape of the graphic on its
// own object. The graphic draws with a material that sets this mask's stencil bit (bit d for a
// mask under d others), and its canvas renderer draws a pop material after the children that
// clears the bit again. Both materials are shared copies held from StencilMaterial until the
// next rebuild or disable. Eight masks deep at most. Main thread only.
namespace MirelEngine::UI
{

class Mask : public UIBehaviour, public IMaterialModifier, public ICanvasRaycastFilter
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Mask, UIBehaviour, "MirelEngine.UI", "Mask")
    MIREL_IMPLEMENTS(IMaterialModifier)
    MIREL_IMPLEMENTS(ICanvasRaycastFilter)
    Mask() {}

    MIREL_FIELD_F(Ref<RectTransform>, m_RectTransform, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_ShowMaskGraphic, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;
    MIREL_FIELD_F(Ref<Graphic>, m_Graphic, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<Material>, m_MaskMaterial, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<Material>, m_UnmaskMaterial, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);

    Ref<RectTransform> get_rectTransform();
    Ref<Graphic> get_graphic();
    bool get_showMaskGraphic() { return m_ShowMaskGraphic; }
    // With the graphic hidden the mask still writes its stencil bit, but no colour.
    void set_showMaskGraphic(bool value);
    MIREL_METHOD(get_rectTransform)
    MIREL_METHOD(get_graphic)
    MIREL_METHOD(get_showMaskGraphic)
    MIREL_METHOD(set_showMaskGraphic)

    // An enabled mask refuses hits outside its rectangle.
    bool IsRaycastLocationValid(Vector2 sp, Ref<Camera> eventCamera) override;
    Ref<Material> ModifyMaterial(Ref<Material> baseMaterial) override;
    MIREL_METHOD(IsRaycastLocationValid)
    MIREL_METHOD(ModifyMaterial)

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace MirelEngine::UI
