/*
 * Answers questions about the hierarchy by walking from an object towards its root, and sends
 * refresh calls the other way, to everything below a mask. Stencil masking uses two searches in
 * sequence: FindSortingRootCanvas gives the transform at which ComputeStencilDepth stops counting.
 * The notices end in RefreshMasking or RefreshClipping on each component found, and a
 * MaskAwareGraphic answers by searching upwards again. Nothing is cached here, so callers hold the
 * results and decide when they are stale.
 */
#include "ScriptAPI/UI/Masks/MaskUtility.h"

#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/UI/Graphic.h"
#include "ScriptAPI/UI/ListPool.h"
#include "ScriptAPI/UI/Masks/Mask.h"
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"
#include "ScriptAPI/UI/Masks/RectMask2D.h"

namespace MirelEngine::UI
{
namespace
{
template <class T>
using List = System::Collections::Generic::List<T>;

// The interface and its method are template arguments, so one walk serves both notices. Components
// that do not implement the interface are passed over, as is everything on the mask's own object.
template <class Interface, void (Interface::*Refresh)()>
void NotifyBelow(const Ref<Component>& mask)
{
    PooledList<Ref<Component>> components;
    mask->GetComponentsInChildren<Component>(false, components.Get());
    Ref<GameObject> own = mask->get_gameObject();
    for (int32_t i = 0; i < components->Count(); ++i)
    {
        Ref<Component> component = components[i];
        if (component == nullptr || component->get_gameObject() == own)
            continue;
        Ref<Interface> target = Mirel::ScriptRuntime::RefCast<Interface>(component);
        if (!target.IsNull())
            (target.Get()->*Refresh)();
    }
}
} // namespace

Ref<Transform> MaskUtility::FindSortingRootCanvas(Ref<Transform> start)
{
    PooledList<Ref<Canvas>> canvases;
    start->GetComponentsInParent<Canvas>(false, canvases.Get());
    Ref<Canvas> canvas;
    for (int32_t i = 0; i < canvases->Count(); ++i)
    {
        canvas = canvases[i];
        // Stopping here makes a canvas with its own sorting a boundary, so masks above it add no
        // depth. When none matches, the loop ends with the last canvas in the list, the outermost.
        if (canvas->get_overrideSorting())
            break;
    }
    return canvas == nullptr ? Ref<Transform>() : canvas->get_transform();
}

int32_t MaskUtility::ComputeStencilDepth(Ref<Transform> transform, Ref<Transform> stopAfter)
{
    if (transform == stopAfter)
        return 0;
    int32_t depth = 0;
    PooledList<Ref<Mask>> masks;
    for (Ref<Transform> t = transform->get_parent(); t != nullptr; t = t->get_parent())
    {
        t->GetComponents<Mask>(masks.Get());
        for (int32_t i = 0; i < masks->Count(); ++i)
        {
            Ref<Mask> mask = masks[i];
            if (mask != nullptr && mask->IsActive() && mask->get_graphic() != nullptr &&
                mask->get_graphic()->IsActive())
            {
                ++depth;
                // Several masks on one object still add a single level, which keeps the depth
                // equal to the number of stencil bits in use.
                break;
            }
        }
        // Tested after the level is counted, so a mask on stopAfter itself is included. With
        // parents A, B and C, stopAfter being C and active masks on A and C, the result is 2. A
        // null stopAfter lets the climb reach the top of the hierarchy.
        if (t == stopAfter)
            break;
    }
    return depth;
}

Ref<RectMask2D> MaskUtility::FindClippingRectMask(Ref<IRectClippable> clippable)
{
    // A graphic on a plain transform (labels the game places outside a canvas) has no mask above.
    Ref<RectTransform> rect = clippable->get_rectTransform();
    if (rect == nullptr)
        return nullptr;
    PooledList<Ref<RectMask2D>> masks;
    rect->GetComponentsInParent<RectMask2D>(false, masks.Get());
    return masks->Count() > 0 ? masks[0] : Ref<RectMask2D>();
}

void MaskUtility::CollectParentRectMasks(Ref<RectMask2D> clipper, Ref<RectMaskList> masks)
{
    masks->Clear();
    clipper->GetComponentsInParent<RectMask2D>(false, masks);
}

void MaskUtility::NotifyMaskingChanged(Ref<Component> mask)
{
    NotifyBelow<IStencilMaskable, &IStencilMaskable::RefreshMasking>(mask);
}

void MaskUtility::NotifyClippingChanged(Ref<Component> mask)
{
    NotifyBelow<IRectClippable, &IRectClippable::RefreshClipping>(mask);
}

void MaskUtility::DestroyUIObject(Ref<MirelEngine::Object> obj)
{
    if (obj == nullptr)
        return;
    if (!Application::get_isPlaying())
    {
        MirelEngine::Object::DestroyImmediate(obj, false);
        return;
    }
    // Destruction is deferred while playing, so without the detachment the object would still be
    // found among its parent's children for the rest of the frame. Other kinds of object have no
    // parent to leave.
    if (Ref<GameObject> gameObject = Mirel::ScriptRuntime::RefCast<GameObject>(obj); !gameObject.IsNull())
        gameObject->get_transform()->SetParent(nullptr, true);
    MirelEngine::Object::Destroy(obj, 0.0f);
}

void MaskUtility::DisposeUIObject(Ref<MirelEngine::Object> obj)
{
    if (obj == nullptr)
        return;
    if (Application::get_isEditor())
        MirelEngine::Object::DestroyImmediate(obj, false);
    else
        MirelEngine::Object::Destroy(obj, 0.0f);
}

} // namespace MirelEngine::UI
