/*
 * Gives a graphic a pair of stencil materials, one that marks its shape before the children draw
 * and one that removes the mark afterwards. Enabling, disabling or toggling the visible graphic
 * marks the graphic's material dirty, and ModifyMaterial builds the pair for the current nesting
 * depth. Both materials are held in fields, and each must be given back to StencilMaterial when
 * replaced or when the mask is disabled.
 */
#include "ScriptAPI/UI/Masks/Mask.h"

#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/UI/Graphic.h"
#include "ScriptAPI/UI/Masks/MaskUtility.h"
#include "ScriptAPI/UI/Masks/StencilMaterial.h"

namespace MirelEngine::UI
{
using Rendering::ColorWriteMask;
using Rendering::CompareFunction;
using Rendering::StencilOp;

namespace
{
// Stencil values are eight bits: bit d belongs to the mask at depth d.
constexpr int32_t kMaxStencilDepth = 8;

// The fresh material is already acquired when the held one is removed, so a shared copy that comes
// back unchanged is never without a holder.
void Replace(Ref<Material>& held, const Ref<Material>& fresh)
{
    StencilMaterial::Remove(held);
    held = fresh;
}
} // namespace

Ref<RectTransform> Mask::get_rectTransform()
{
    if (m_RectTransform.IsNull())
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

Ref<Graphic> Mask::get_graphic()
{
    if (m_Graphic.IsNull())
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void Mask::set_showMaskGraphic(bool value)
{
    if (m_ShowMaskGraphic == value)
        return;
    m_ShowMaskGraphic = value;
    if (get_graphic() != nullptr)
        get_graphic()->SetMaterialDirty();
}

bool Mask::IsRaycastLocationValid(Vector2 sp, Ref<Camera> eventCamera)
{
    // A disabled mask does not filter, so it accepts every point.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

Ref<Material> Mask::ModifyMaterial(Ref<Material> baseMaterial)
{
    Ref<Graphic> graphic = get_graphic();
    if (graphic == nullptr || !get_isActiveAndEnabled())
        return baseMaterial;

    Ref<Transform> root = MaskUtility::FindSortingRootCanvas(get_transform());
    const int32_t depth = MaskUtility::ComputeStencilDepth(get_transform(), root);
    // Depths 0 to 7 use bits 1 to 128; depth 8 would need 256, which does not fit.
    if (depth >= kMaxStencilDepth)
    {
        Debug::DebugLogErrorWithContext(
            System::String::New("A stencil mask sits under more than seven other masks; it draws without masking."),
            get_gameObject());
        return baseMaterial;
    }

    // At depth 2 the bit is 4, the bits of the outer masks are 3, and together they make 7.
    const int32_t bit = 1 << depth;
    const ColorWriteMask colorMask = m_ShowMaskGraphic ? ColorWriteMask::All : ColorWriteMask(0);
    Ref<CanvasRenderer> renderer = graphic->get_canvasRenderer();
    if (depth == 0)
    {
        Replace(m_MaskMaterial,
                StencilMaterial::Add(baseMaterial, 1, StencilOp::Replace, CompareFunction::Always, colorMask));
        Replace(m_UnmaskMaterial,
                StencilMaterial::Add(baseMaterial, 1, StencilOp::Zero, CompareFunction::Always, ColorWriteMask(0)));
    }
    else
    {
        // At depth 2 this draws only where both outer bits are set and writes 7; the pop material
        // below tests the same bits and writes 3, which clears bit 4 and leaves the outer masks
        // intact.
        Replace(m_MaskMaterial, StencilMaterial::Add(baseMaterial, bit | (bit - 1), StencilOp::Replace,
                                                     CompareFunction::Equal, colorMask, bit - 1, bit | (bit - 1)));
        renderer->set_hasPopInstruction(true);
        Replace(m_UnmaskMaterial,
                StencilMaterial::Add(baseMaterial, bit - 1, StencilOp::Replace, CompareFunction::Equal,
                                     ColorWriteMask(0), bit - 1, bit | (bit - 1)));
    }
    // The slot count is set before slot 0 is filled.
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(m_UnmaskMaterial, 0);
    return m_MaskMaterial;
}

void Mask::OnEnable()
{
    UIBehaviour::OnEnable();
    if (Ref<Graphic> graphic = get_graphic(); graphic != nullptr)
    {
        graphic->get_canvasRenderer()->set_hasPopInstruction(true);
        graphic->SetMaterialDirty();
    }
    MaskUtility::NotifyMaskingChanged(this);
}

void Mask::OnDisable()
{
    UIBehaviour::OnDisable();
    if (Ref<Graphic> graphic = get_graphic(); graphic != nullptr)
    {
        graphic->SetMaterialDirty();
        graphic->get_canvasRenderer()->set_hasPopInstruction(false);
        // The renderer drops its pop material before the materials are given up below.
        graphic->get_canvasRenderer()->set_popMaterialCount(0);
    }
    StencilMaterial::Remove(m_MaskMaterial);
    // Nulling the field keeps a later Replace or disable from giving the same material back twice.
    m_MaskMaterial = nullptr;
    StencilMaterial::Remove(m_UnmaskMaterial);
    m_UnmaskMaterial = nullptr;
    MaskUtility::NotifyMaskingChanged(this);
}

} // namespace MirelEngine::UI
