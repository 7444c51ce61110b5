#pragma once

#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collider.h"

// MirelEngine.BoxCollider: the script side of a box shape, its centre and size in the collider's
// own space. No managed field; the native side raises NullReferenceException for a null or
// destroyed receiver. Main thread, like every script.
namespace MirelEngine
{

class BoxCollider : public Collider
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BoxCollider, Collider, "MirelEngine", "BoxCollider")
    BoxCollider() {}

    Vector3 get_center()
    {
        Vector3 value{};
        s_GetCenter(this, BindingOf<V3>(value));
        return value;
    }
    void set_center(const Vector3& value)
    {
        const Vector3 copy = value;
        s_SetCenter(this, BindingOf<V3>(copy));
    }
    Vector3 get_size()
    {
        Vector3 value{};
        s_GetSize(this, BindingOf<V3>(value));
        return value;
    }
    void set_size(const Vector3& value)
    {
        const Vector3 copy = value;
        s_SetSize(this, BindingOf<V3>(copy));
    }

private:
    using V3 = Mirel::ScriptRuntime::BindingVector3;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetCenter, void(O*, V3*), "MirelEngine.BoxCollider::INTERNAL_get_center(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetCenter, void(O*, const V3*), "MirelEngine.BoxCollider::INTERNAL_set_center(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_GetSize, void(O*, V3*), "MirelEngine.BoxCollider::INTERNAL_get_size(MirelEngine.Vector3&)");
    MIREL_BOUND_MEMBER(s_SetSize, void(O*, const V3*), "MirelEngine.BoxCollider::INTERNAL_set_size(MirelEngine.Vector3&)");
};

} // namespace MirelEngine
