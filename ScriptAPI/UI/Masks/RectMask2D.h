#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/ICanvasRaycastFilter.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/Masks/RectClipperRegistry.h"
#include "ScriptAPI/UI/Masks/MaskInterfaces.h"
#include "ScriptAPI/UI/UIBehaviour.h"

// MirelEngine.UI.RectMask2D ("UI/2D Rect Mask"): clips every maskable graphic below it to the
// intersection of its own rectangle and those of the rectangle masks above it, and culls the
// graphics that lie wholly outside. The canvas update pass asks every enabled mask to clip once,
// after layout and before the graphics rebuild; a mask pushes its rectangle only when it changed
// or a graphic came or went. All rectangles are in the outermost canvas's space. Main thread only.
namespace MirelEngine::UI
{

// Converts a rect transform's corners into a canvas's space, reusing its own scratch arrays.
class CanvasRectResolver final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CanvasRectResolver, System::Object, "MirelEngine.UI", "CanvasRectResolver")
    using Vector3Array = Mirel::ScriptRuntime::ManagedArray<Vector3>;
    CanvasRectResolver();

    MIREL_FIELD_F(Ref<Vector3Array>, m_WorldCorners, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Vector3Array>, m_CanvasCorners, Mirel::ScriptRuntime::kFieldPrivate);

    // The all-zero rectangle without a canvas.
    Rect GetCanvasRect(Ref<RectTransform> t, Ref<Canvas> c);
    MIREL_METHOD(GetCanvasRect)
};

class RectMask2D : public UIBehaviour, public IRectClipper, public ICanvasRaycastFilter
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RectMask2D, UIBehaviour, "MirelEngine.UI", "RectMask2D")
    MIREL_IMPLEMENTS(IRectClipper)
    MIREL_IMPLEMENTS(ICanvasRaycastFilter)
    using ClippableList = System::Collections::Generic::List<Ref<IRectClippable>>;
    using MaskList = System::Collections::Generic::List<Ref<RectMask2D>>;
    RectMask2D();

    MIREL_FIELD_F(Ref<CanvasRectResolver>, m_CanvasRectResolver, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<RectTransform>, m_RectTransform, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<ClippableList>, m_ClipTargets, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_ClipRectsDirty, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(Ref<MaskList>, m_ParentMasks, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Rect, m_LastClipRect, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_LastClipRectValid, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(bool, m_ForceClip, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;

    Ref<RectTransform> get_rectTransform();
    // The mask's rectangle in the outermost canvas's space; all zero under no canvas.
    Rect get_canvasRect();
    MIREL_METHOD(get_rectTransform)
    MIREL_METHOD(get_canvasRect)

    void AddClippable(Ref<IRectClippable> clippable);
    // The clippable stops clipping at once.
    void RemoveClippable(Ref<IRectClippable> clippable);
    void ApplyClipping() override;
    // An enabled mask refuses hits outside its rectangle.
    bool IsRaycastLocationValid(Vector2 sp, Ref<Camera> eventCamera) override;
    MIREL_METHOD(AddClippable)
    MIREL_METHOD(RemoveClippable)
    MIREL_METHOD(ApplyClipping)
    MIREL_METHOD(IsRaycastLocationValid)

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;
};

} // namespace MirelEngine::UI
