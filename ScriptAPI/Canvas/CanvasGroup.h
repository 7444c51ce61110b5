#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Canvas/ICanvasRaycastFilter.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Vector2.h"

// MirelEngine.CanvasGroup: the script side of the engine's canvas group, which fades a UI subtree
// as a whole and says whether it takes input and blocks raycasts. No managed field; each member is
// one internal call, and a null or destroyed group raises NullReferenceException. Main thread.
namespace MirelEngine
{

class CanvasGroup : public Behaviour, public ICanvasRaycastFilter
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CanvasGroup, Behaviour, "MirelEngine", "CanvasGroup")
    MIREL_IMPLEMENTS(ICanvasRaycastFilter)
    CanvasGroup() {}

    float get_alpha() { return s_GetAlpha(this); }
    // Kept in 0..1 by the native side.
    void set_alpha(float value) { s_SetAlpha(this, value); }
    bool get_interactable() { return s_GetInteractable(this) != 0; }
    void set_interactable(bool value) { s_SetInteractable(this, value ? 1 : 0); }
    bool get_blocksRaycasts() { return s_GetBlocksRaycasts(this) != 0; }
    bool get_ignoreParentGroups() { return s_GetIgnoreParentGroups(this) != 0; }
    MIREL_METHOD(get_alpha)
    MIREL_METHOD(set_alpha)
    MIREL_METHOD(get_interactable)
    MIREL_METHOD(set_interactable)
    MIREL_METHOD(get_blocksRaycasts)
    MIREL_METHOD(get_ignoreParentGroups)

    // The raycast filter of UI hit testing: a group that does not block raycasts lets hits pass
    // through its elements, wherever the point and whichever the camera.
    bool AcceptsRaycast(Vector2 /*screenPoint*/, Ref<Camera> /*eventCamera*/) { return get_blocksRaycasts(); }
    bool IsRaycastLocationValid(Vector2 sp, Ref<Camera> eventCamera) override { return AcceptsRaycast(sp, eventCamera); }
    MIREL_METHOD(AcceptsRaycast)
    MIREL_METHOD(IsRaycastLocationValid)

private:
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetAlpha, float(O*), "MirelEngine.CanvasGroup::get_alpha()");
    MIREL_BOUND_MEMBER(s_SetAlpha, void(O*, float), "MirelEngine.CanvasGroup::set_alpha(System.Single)");
    MIREL_BOUND_MEMBER(s_GetInteractable, int32_t(O*), "MirelEngine.CanvasGroup::get_interactable()");
    MIREL_BOUND_MEMBER(s_SetInteractable, void(O*, int32_t), "MirelEngine.CanvasGroup::set_interactable(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetBlocksRaycasts, int32_t(O*), "MirelEngine.CanvasGroup::get_blocksRaycasts()");
    MIREL_BOUND_MEMBER(s_GetIgnoreParentGroups, int32_t(O*), "MirelEngine.CanvasGroup::get_ignoreParentGroups()");
};

} // namespace MirelEngine
