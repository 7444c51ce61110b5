/*
 * Keeps a graphic's masking in step with its state and its place in the hierarchy, along two
 * separate paths. The stencil path is lazy: a change sets m_StencilDirty and marks the material
 * dirty, and the depth is counted again when ModifyMaterial next runs. The rectangle path acts at
 * once: UpdateClipParent moves the graphic from its old RectMask2D to the new one, which then
 * drives ApplyClipRect and UpdateCulling from its own clipping pass.
 */
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"

#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Masks/Mask.h"
#include "ScriptAPI/UI/Masks/MaskUtility.h"
#include "ScriptAPI/UI/Masks/RectMask2D.h"
#include "ScriptAPI/UI/Masks/StencilMaterial.h"

namespace MirelEngine::UI
{
using Rendering::ColorWriteMask;
using Rendering::CompareFunction;
using Rendering::StencilOp;

MaskAwareGraphic::MaskAwareGraphic()
{
    m_OnCullChanged = Mirel::ScriptRuntime::New<CullChangedEvent>();
    m_WorldCorners = Vector3Array::New(4);
}

void MaskAwareGraphic::set_maskable(bool value)
{
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    m_StencilDirty = true;
    SetMaterialDirty();
}

Ref<Material> MaskAwareGraphic::ModifyMaterial(Ref<Material> baseMaterial)
{
    if (m_StencilDirty)
    {
        Ref<Transform> root = MaskUtility::FindSortingRootCanvas(get_transform());
        m_StencilDepth = m_Maskable ? MaskUtility::ComputeStencilDepth(get_transform(), root) : 0;
        m_StencilDirty = false;
    }
    // A graphic that carries a mask takes the mask's material instead. Depths past eight would
    // shift the reference past the stencil buffer's eight bits; such a graphic draws unmasked,
    // as the mask above it reported.
    if (m_StencilDepth > 0 && m_StencilDepth <= 8 && GetComponent<Mask>() == nullptr)
    {
        // One bit stands for each level, so depth 3 gives (1 << 3) - 1 = 7 and depth 8 gives 255.
        // With Equal, a pixel is drawn only where all those bits are set; Keep and the write mask
        // of 0 leave the stencil unchanged for other graphics.
        const int32_t bits = (1 << m_StencilDepth) - 1;
        Ref<Material> maskMaterial = StencilMaterial::Add(baseMaterial, bits, StencilOp::Keep, CompareFunction::Equal,
                                                          ColorWriteMask::All, bits, 0);
        // The new copy is added before the old one is removed because both may be the same shared
        // entry: its count then goes 1, 2, 1 instead of reaching 0 and destroying the copy still
        // in use.
        StencilMaterial::Remove(m_MaskMaterial);
        m_MaskMaterial = maskMaterial;
        return m_MaskMaterial;
    }
    return baseMaterial;
}

Rect MaskAwareGraphic::get_rectInRootCanvas()
{
    get_rectTransform()->FillWorldCorners(m_WorldCorners);
    Vector3* corners = m_WorldCorners->Data();
    Ref<Canvas> canvas = get_canvas();
    if (canvas != nullptr)
    {
        Ref<Transform> root = canvas->get_rootCanvas()->get_transform();
        for (int32_t i = 0; i < 4; ++i)
            corners[i] = root->InverseTransformPoint(corners[i]);
    }
    // Corners 0 and 2 serve as opposite corners: (10, 20) and (110, 70) give position (10, 20) and
    // size 100 by 50. Without a canvas the corners are still in world space.
    return Rect{corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

void MaskAwareGraphic::UpdateCulling(Rect clipRect, bool validRect)
{
    if (!get_canvasRenderer()->get_hasMoved())
        return;
    const bool cull = !validRect || !clipRect.RectOverlapsInverse(get_rectInRootCanvas(), true);
    SetCulled(cull);
}

void MaskAwareGraphic::SetCulled(bool cull)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    const bool changed = renderer->get_cull() != cull;
    renderer->set_cull(cull);
    if (!changed)
        return;
    // The renderer already holds the new flag here, so a listener that reads it sees the value it
    // was passed.
    m_OnCullChanged->Invoke(cull);
    SetVerticesDirty();
}

void MaskAwareGraphic::ApplyClipRect(Rect clipRect, bool validRect)
{
    if (validRect)
        get_canvasRenderer()->EnableRectClipping(clipRect);
    else
        get_canvasRenderer()->DisableRectClipping();
}

void MaskAwareGraphic::UpdateClipParent()
{
    Ref<RectMask2D> newParent = m_Maskable && IsActive() ? MaskUtility::FindClippingRectMask(this) : nullptr;
    if (newParent != m_ClipParent && m_ClipParent != nullptr)
    {
        // The old mask will no longer update this graphic, so both its clip rectangle and any cull
        // flag it left must be undone here, or the graphic could stay hidden.
        m_ClipParent->RemoveClippable(this);
        SetCulled(false);
    }
    // Runs for an unchanged parent too: the mask does not list the graphic twice, but it is made
    // to push its rectangle again.
    if (newParent != nullptr)
        newParent->AddClippable(this);
    m_ClipParent = newParent;
}

void MaskAwareGraphic::RefreshMasking()
{
    m_StencilDirty = true;
    SetMaterialDirty();
}

void MaskAwareGraphic::OnEnable()
{
    Graphic::OnEnable();
    m_StencilDirty = true;
    UpdateClipParent();
    SetMaterialDirty();
    if (GetComponent<Mask>() != nullptr)
        MaskUtility::NotifyMaskingChanged(this);
}

void MaskAwareGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_StencilDirty = true;
    SetMaterialDirty();
    UpdateClipParent();
    StencilMaterial::Remove(m_MaskMaterial);
    // Forgetting the copy keeps a later ModifyMaterial from releasing it a second time, which
    // would take away a count held by another graphic.
    m_MaskMaterial = nullptr;
    if (GetComponent<Mask>() != nullptr)
        MaskUtility::NotifyMaskingChanged(this);
}

void MaskAwareGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    if (!get_isActiveAndEnabled())
        return;
    m_StencilDirty = true;
    UpdateClipParent();
    SetMaterialDirty();
}

void MaskAwareGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    if (!get_isActiveAndEnabled())
        return;
    m_StencilDirty = true;
    UpdateClipParent();
    SetMaterialDirty();
}

} // namespace MirelEngine::UI
