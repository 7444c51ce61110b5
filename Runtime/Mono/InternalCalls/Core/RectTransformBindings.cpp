/*
 * Lets scripts read and change the layout values of a native UI::RectTransform. Each entry turns
 * the managed self into its native object through Self, then copies a Rectf or Vector2f through an
 * address the caller supplies: getters write to it, setters read from it. No state is kept here,
 * so each call resolves self afresh. The rectangle has a getter only, while the other five
 * properties have a getter and a setter. RegisterRectTransformBindings ties the functions to their
 * managed names.
 */
#include "Runtime/Mono/InternalCalls/Core/RectTransformBindings.h"

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
// The managed class only ever twins native rect transforms.
UI::RectTransform* ScriptingObjectToRectTransform(ManagedObject* const* reference)
{
    return ScriptingObjectToNative<UI::RectTransform>(reference);
}

// The conversion wants the address of a managed reference rather than the reference itself, so
// this passes the address of its own parameter. That address is good only until Self returns; the
// native pointer that comes back is what callers use.
UI::RectTransform* Self(ManagedObject* self)
{
    return ScriptingObjectToRectTransform(&self);
}

// The result travels through value instead of a return, so the caller must supply room for a whole
// Rectf.
void RectTransform_INTERNAL_get_rect(ManagedObject* self, Rectf* value)
{
    *value = Self(self)->GetRect();
}

void RectTransform_INTERNAL_get_anchorMin(ManagedObject* self, Vector2f* value)
{
    *value = Self(self)->GetAnchorMin();
}
void RectTransform_INTERNAL_set_anchorMin(ManagedObject* self, const Vector2f* value)
{
    // The vector is read through the address during the call, and value is not tested for null
    // first.
    Self(self)->SetAnchorMin(*value);
}

void RectTransform_INTERNAL_get_anchorMax(ManagedObject* self, Vector2f* value)
{
    *value = Self(self)->GetAnchorMax();
}
void RectTransform_INTERNAL_set_anchorMax(ManagedObject* self, const Vector2f* value)
{
    Self(self)->SetAnchorMax(*value);
}

void RectTransform_INTERNAL_get_anchoredPosition(ManagedObject* self, Vector2f* value)
{
    *value = Self(self)->GetAnchoredPosition();
}
void RectTransform_INTERNAL_set_anchoredPosition(ManagedObject* self, const Vector2f* value)
{
    Self(self)->SetAnchoredPosition(*value);
}

void RectTransform_INTERNAL_get_sizeDelta(ManagedObject* self, Vector2f* value)
{
    *value = Self(self)->GetSizeDelta();
}
void RectTransform_INTERNAL_set_sizeDelta(ManagedObject* self, const Vector2f* value)
{
    Self(self)->SetSizeDelta(*value);
}

void RectTransform_INTERNAL_get_pivot(ManagedObject* self, Vector2f* value)
{
    *value = Self(self)->GetPivot();
}
void RectTransform_INTERNAL_set_pivot(ManagedObject* self, const Vector2f* value)
{
    Self(self)->SetPivot(*value);
}
} // namespace

// Binds each managed name to its function; a new property needs both the function above and an
// entry here.
void RegisterRectTransformBindings()
{
    // Name and function are paired by hand. The anchorMin and anchorMax functions share one
    // signature, so crossing them would still compile and scripts would silently work on the wrong
    // corner.
    RegisterInternalCall("MirelEngine.RectTransform::INTERNAL_get_rect",
                         ScriptingNative<&RectTransform_INTERNAL_get_rect>);
    RegisterInternalCall("MirelEngine.RectTransform::INTERNAL_get_anchorMin",
                         ScriptingNative<&RectTransform_INTERNAL_get_anchorMin>);
    RegisterInternalCall("MirelEngine.RectTransform::INTERNAL_set_anchorMin",
                         ScriptingNative<&RectTransform_INTERNAL_set_anchorMin>);
    RegisterInternalCall("MirelEngine.RectTransform::INTERNAL_get_anchorMax",
                         ScriptingNative<&RectTransform_INTERNAL_get_anchorMax>);
    RegisterInternalCall("MirelEngine.RectTransform::INTERNAL_set_anchorMax",
                         ScriptingNative<&RectTransform_INTERNAL_set_anchorMax>);
    RegisterInternalCall("MirelEngine.RectTransform::INTERNAL_get_anchoredPosition",
                         ScriptingNative<&RectTransform_INTERNAL_get_anchoredPosition>);
    RegisterInternalCall("MirelEngine.RectTransform::INTERNAL_set_anchoredPosition",
                         ScriptingNative<&RectTransform_INTERNAL_set_anchoredPosition>);
    RegisterInternalCall("MirelEngine.RectTransform::INTERNAL_get_sizeDelta",
                         ScriptingNative<&RectTransform_INTERNAL_get_sizeDelta>);
    RegisterInternalCall("MirelEngine.RectTransform::INTERNAL_set_sizeDelta",
                         ScriptingNative<&RectTransform_INTERNAL_set_sizeDelta>);
    RegisterInternalCall("MirelEngine.RectTransform::INTERNAL_get_pivot",
                         ScriptingNative<&RectTransform_INTERNAL_get_pivot>);
    RegisterInternalCall("MirelEngine.RectTransform::INTERNAL_set_pivot",
                         ScriptingNative<&RectTransform_INTERNAL_set_pivot>);
}
