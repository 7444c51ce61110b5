/*
 * Finds what a 3D hit belongs to and asks the native side for its texture coordinates. The body
 * lookup feeds the transform lookup, which falls back to the collider when no live body is
 * attached.
 */
#include "ScriptAPI/Physics/RaycastHit.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/Rigidbody.h"

namespace MirelEngine
{

Ref<Rigidbody> RaycastHit::get_rigidbody() const
{
    if (!EngineObjectIsAlive(m_Collider))
        return nullptr;
    return m_Collider->get_attachedRigidbody();
}

Ref<Transform> RaycastHit::get_transform() const
{
    // For a collider on a child of a body, this yields the body's transform and not the child's.
    Ref<Rigidbody> body = get_rigidbody();
    if (EngineObjectIsAlive(body))
        return body->get_transform();
    if (EngineObjectIsAlive(m_Collider))
        return m_Collider->get_transform();
    return nullptr;
}

Vector2 RaycastHit::CalculateRaycastTexCoord(int32_t textureChannel) const
{
    using namespace Mirel::ScriptRuntime;
    Vector2 result{0.0f, 0.0f};
    // The collider goes over as it is, with no life check. The channel is 0 for get_textureCoord
    // and 1 for get_textureCoord2.
    s_CalculateRaycastTexCoord(BindingOf<BindingVector2>(result), m_Collider.GetObject(), BindingOf<BindingVector2>(m_UV),
                               BindingOf<BindingVector3>(m_Point), m_FaceID, textureChannel);
    return result;
}

void RaycastHit::MarshalForPlatformCall(MarshalDirection)
{
    // The text is passed as an argument to "%s", so it is not itself read as a format.
    Mirel::ScriptRuntime::Raise<System::Runtime::InteropServices::MarshalDirectiveException>(
        "%s", "Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported.");
}

} // namespace MirelEngine
