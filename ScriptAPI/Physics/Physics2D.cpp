/*
 * Runs two of the 2D queries by handing the caller's values to bound native members by address.
 * One fills a hit struct on the stack, and the other returns a managed array that is checked for
 * its type before it leaves.
 */
#include "ScriptAPI/Physics/Physics2D.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace MirelEngine
{

RaycastHit2D Physics2D::Raycast(const Vector2& origin, const Vector2& direction, float distance, int32_t layerMask,
                                float minDepth, float maxDepth)
{
    // Starts zeroed with a null collider; the native side writes straight into it, which relies on
    // the field layout checks in Physics2DRecords.h.
    RaycastHit2D hit{};
    s_InternalRaycast(BindingOf<V2>(origin), BindingOf<V2>(direction), distance, layerMask, minDepth, maxDepth,
                      BindingOf<Mirel::ScriptRuntime::BindingRaycastHit2D>(hit));
    return hit;
}

Ref<RaycastHit2DArray> Physics2D::GetRayIntersectionAll(const Ray& ray, float distance, int32_t layerMask)
{
    // Named before the native call, so that the array the native side makes is this C++ type.
    RaycastHit2DArray::StaticClass();
    System::Object* found = s_GetRayIntersectionAll(BindingOf<Mirel::ScriptRuntime::BindingRay>(ray), distance, layerMask);
    // Null passes through as null, so the exception below means an array of another type.
    if (found == nullptr)
        return nullptr;
    Ref<RaycastHit2DArray> typed = Mirel::ScriptRuntime::RefCast<RaycastHit2DArray>(Ref<System::Object>(found));
    if (typed.IsNull())
        Mirel::ScriptRuntime::Raise<System::InvalidCastException>("Specified cast is not valid.");
    return typed;
}

} // namespace MirelEngine
