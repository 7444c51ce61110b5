/*
 * Computes one clip rectangle per mask and hands it to the graphics registered with that mask.
 * Graphics enter and leave through AddClippable and RemoveClippable, while hierarchy changes
 * merely set m_ClipRectsDirty. ApplyClipping then does the work in a fixed order: collect the
 * masks above if dirty, intersect their rectangles, push the result, and finally let each graphic
 * cull itself. Intersection works because get_canvasRect expresses each mask's rectangle in the
 * same outermost canvas space.
 */
#include "ScriptAPI/UI/Masks/RectMask2D.h"

#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Masks/ClipRectMath.h"
#include "ScriptAPI/UI/ListPool.h"
#include "ScriptAPI/UI/Masks/MaskUtility.h"

namespace MirelEngine::UI
{
namespace
{
// Compares the underlying objects, so a clippable is recognised by identity whichever interface
// reference it arrives through. Returns -1 when it is not listed.
int32_t IndexOf(const Ref<RectMask2D::ClippableList>& list, const Ref<IRectClippable>& clippable)
{
    for (int32_t i = 0; i < list->Count(); ++i)
        if ((*list)[i].GetObject() == clippable.GetObject())
            return i;
    return -1;
}
} // namespace

CanvasRectResolver::CanvasRectResolver()
{
    m_WorldCorners = Vector3Array::New(4);
    m_CanvasCorners = Vector3Array::New(4);
}

Rect CanvasRectResolver::GetCanvasRect(Ref<RectTransform> t, Ref<Canvas> c)
{
    if (c == nullptr)
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    t->FillWorldCorners(m_WorldCorners);
    Ref<Transform> canvasTransform = c->get_transform();
    const Vector3* world = m_WorldCorners->Data();
    Vector3* local = m_CanvasCorners->Data();
    for (int32_t i = 0; i < 4; ++i)
        local[i] = canvasTransform->InverseTransformPoint(world[i]);
    // Corners 0 and 2 are taken as opposite: local (-50, -20) and (50, 20) give position (-50,
    // -20) and size 100 by 40.
    return Rect{local[0].x, local[0].y, local[2].x - local[0].x, local[2].y - local[0].y};
}

RectMask2D::RectMask2D()
{
    m_CanvasRectResolver = Mirel::ScriptRuntime::New<CanvasRectResolver>();
    m_ClipTargets = ClippableList::New();
    m_ParentMasks = MaskList::New();
    m_LastClipRect = Rect{0.0f, 0.0f, 0.0f, 0.0f};
}

Ref<RectTransform> RectMask2D::get_rectTransform()
{
    if (m_RectTransform.IsNull())
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

Rect RectMask2D::get_canvasRect()
{
    Ref<Canvas> canvas;
    {
        PooledList<Ref<Canvas>> canvases;
        get_gameObject()->GetComponentsInParent<Canvas>(false, canvases.Get());
        // The last canvas found is the outermost one. The inner block ends the loan of the pooled
        // list before the corners are converted.
        if (canvases->Count() > 0)
            canvas = canvases[canvases->Count() - 1];
    }
    return m_CanvasRectResolver->GetCanvasRect(get_rectTransform(), canvas);
}

void RectMask2D::AddClippable(Ref<IRectClippable> clippable)
{
    if (clippable.IsNull())
        return;
    if (IndexOf(m_ClipTargets, clippable) < 0)
        m_ClipTargets->Add(clippable);
    // Set even if the clippable was already listed, because the rectangle may be unchanged and
    // would otherwise not be sent to it.
    m_ForceClip = true;
}

void RectMask2D::RemoveClippable(Ref<IRectClippable> clippable)
{
    if (clippable.IsNull())
        return;
    // Comes before the lookup, so clipping is switched off even for a clippable that OnDisable has
    // already dropped from the list.
    clippable->ApplyClipRect(Rect{0.0f, 0.0f, 0.0f, 0.0f}, false);
    if (const int32_t at = IndexOf(m_ClipTargets, clippable); at >= 0)
        m_ClipTargets->RemoveAt(at);
    m_ForceClip = true;
}

void RectMask2D::ApplyClipping()
{
    if (m_ClipRectsDirty)
    {
        // The collected list includes this mask itself, so its own rectangle takes part in the
        // intersection.
        MaskUtility::CollectParentRectMasks(this, m_ParentMasks);
        m_ClipRectsDirty = false;
    }
    bool valid = false;
    const Rect clip = ClipRectMath::IntersectMaskRects(m_ParentMasks, valid);
    const bool changed = clip.RectGetX() != m_LastClipRect.RectGetX() || clip.RectGetY() != m_LastClipRect.RectGetY() ||
                         clip.RectGetWidth() != m_LastClipRect.RectGetWidth() ||
                         clip.RectGetHeight() != m_LastClipRect.RectGetHeight();
    // Once a graphic came or went the rectangle goes out on every pass.
    if (changed || m_ForceClip)
    {
        for (int32_t i = 0; i < m_ClipTargets->Count(); ++i)
            (*m_ClipTargets)[i]->ApplyClipRect(clip, valid);
        m_LastClipRect = clip;
        m_LastClipRectValid = valid;
    }
    // Culling runs on each pass, even when no rectangle was pushed, since graphics can move under
    // a mask that stays still. It follows the push so that it uses the current rectangle.
    for (int32_t i = 0; i < m_ClipTargets->Count(); ++i)
        (*m_ClipTargets)[i]->UpdateCulling(m_LastClipRect, m_LastClipRectValid);
}

bool RectMask2D::IsRaycastLocationValid(Vector2 sp, Ref<Camera> eventCamera)
{
    // A disabled mask clips nothing, so it must not block hits either.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

void RectMask2D::OnEnable()
{
    UIBehaviour::OnEnable();
    m_ClipRectsDirty = true;
    RectClipperRegistry::Register(this);
    // Graphics already below were registered elsewhere or nowhere; this makes them search again
    // and find the new mask.
    MaskUtility::NotifyClippingChanged(this);
}

void RectMask2D::OnDisable()
{
    UIBehaviour::OnDisable();
    // Cleared before the notice goes out: a graphic that then finds a different parent calls
    // RemoveClippable on this mask, which copes with an empty list.
    m_ClipTargets->Clear();
    m_ParentMasks->Clear();
    RectClipperRegistry::Unregister(this);
    MaskUtility::NotifyClippingChanged(this);
}

void RectMask2D::OnTransformParentChanged()
{
    UIBehaviour::OnTransformParentChanged();
    m_ClipRectsDirty = true;
}

void RectMask2D::OnCanvasHierarchyChanged()
{
    UIBehaviour::OnCanvasHierarchyChanged();
    m_ClipRectsDirty = true;
}

} // namespace MirelEngine::UI
