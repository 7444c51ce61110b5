#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Masks/MaskInterfaces.h"
#include "ScriptAPI/UI/Masks/RectMask2D.h"

// MirelEngine.UI.MaskUtility: the searches masks and masked graphics share (the sorting root
// canvas, the stencil depth, the enclosing rectangle masks), the notices that tell the graphics
// below a mask to refresh, and the UI library's two ways of destroying its own objects. Every
// search borrows its scratch list from the list pool. Main thread only.
namespace MirelEngine::UI
{

class MaskUtility final : public System::Object
{
    MIREL_CLASS(MaskUtility, System::Object, "MirelEngine.UI", "MaskUtility")
    using RectMaskList = System::Collections::Generic::List<Ref<RectMask2D>>;

    // The transform of the nearest canvas at or above start that sorts on its own, else of the
    // outermost canvas; null without any canvas.
    static Ref<Transform> FindSortingRootCanvas(Ref<Transform> start);
    // How many levels above transform, up to and including stopAfter, carry an active mask with
    // an active graphic. A mask on transform itself never counts.
    static int32_t ComputeStencilDepth(Ref<Transform> transform, Ref<Transform> stopAfter);
    // The nearest rectangle mask at or above the clippable's object, or null.
    static Ref<RectMask2D> FindClippingRectMask(Ref<IRectClippable> clippable);
    // Every rectangle mask at or above the clipper's object, nearest first.
    static void CollectParentRectMasks(Ref<RectMask2D> clipper, Ref<RectMaskList> masks);
    // Tell the masked and clipped components below the mask's object (not on it) to refresh.
    static void NotifyMaskingChanged(Ref<Component> mask);
    static void NotifyClippingChanged(Ref<Component> mask);
    MIREL_METHOD(FindSortingRootCanvas)
    MIREL_METHOD(ComputeStencilDepth)
    MIREL_METHOD(FindClippingRectMask)
    MIREL_METHOD(CollectParentRectMasks)
    MIREL_METHOD(NotifyMaskingChanged)
    MIREL_METHOD(NotifyClippingChanged)

    // While playing a game object is detached from its parent first and destroyed at the end of
    // the frame; otherwise destroyed now. Nothing for null.
    static void DestroyUIObject(Ref<MirelEngine::Object> obj);
    // Destroyed now in the editor, at the end of the frame elsewhere. Nothing for null.
    static void DisposeUIObject(Ref<MirelEngine::Object> obj);
    MIREL_METHOD(DestroyUIObject)
    MIREL_METHOD(DisposeUIObject)
};

} // namespace MirelEngine::UI
