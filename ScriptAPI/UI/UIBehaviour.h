#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Object.h"

// MirelEngine.UI.UIBehaviour: the base of every component of the canvas UI library. The
// script messages the engine sends by name become virtual operations with empty bodies, so a
// derived component overrides only what it needs; IsActive and IsDestroyed are the two queries
// the library asks of every component. Main thread only.
namespace MirelEngine::UI
{

class UIBehaviour : public MonoBehaviour
{
    MIREL_CLASS(UIBehaviour, MonoBehaviour, "MirelEngine.UI", "UIBehaviour")

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

public:
    virtual bool IsActive() { return get_isActiveAndEnabled(); }
    MIREL_METHOD(IsActive)

protected:
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnDidApplyAnimationProperties() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}

public:
    // The component's engine object is gone (a destroyed component compares equal to null).
    virtual bool IsDestroyed() { return EngineObjectEquals(Ref<Object>(this), nullptr); }
    MIREL_METHOD(IsDestroyed)
};

} // namespace MirelEngine::UI
