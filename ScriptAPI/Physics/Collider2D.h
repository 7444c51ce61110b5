#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

// MirelEngine.Collider2D: the script side of a 2D collider, the base of the shape classes. No
// managed field; its one member asks the native collider. Main thread, like every script.
namespace MirelEngine
{
class Rigidbody2D;

class Collider2D : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Collider2D, Component, "MirelEngine", "Collider2D")
    Collider2D() {}

    // The body the collider's shapes belong to, searching up the hierarchy before the collider has
    // any; null without one.
    Ref<Rigidbody2D> get_attachedRigidbody();

    MIREL_BOUND_MEMBER(s_GetAttachedRigidbody, System::Object*(System::Object*),
                       "MirelEngine.Collider2D::get_attachedRigidbody()");
};

} // namespace MirelEngine
