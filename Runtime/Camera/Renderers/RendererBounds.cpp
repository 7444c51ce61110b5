/*
 * Measures a renderer in the space of its game object, and collects the renderers that were made
 * at run time.
 */
#include "Runtime/Camera/Renderers/RendererBounds.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Transform/Transform.h"

#include <cstdlib>

bool GetRendererBoundsInObjectSpace(const GameObject& gameObject, AABB& box)
{
    box = AABB::Zero;
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer == nullptr)
        return false;
    const TransformInfo& info = renderer->GetTransformInfo();
    const Vector3f& extent = info.localAABB.m_Extent;
    // Only an extent of zero on all three axes counts as empty; a flat box such as (1, 0, 1) goes
    // on.
    if (extent.x == 0.0f && extent.y == 0.0f && extent.z == 0.0f)
        return false;
    const Transform* transform = gameObject.GetTransformPtr();
    if (transform == nullptr)
    {
        box = TransformAABB(info.localAABB, info.worldMatrix);
        return true;
    }
    // The renderer's world matrix applies first, then the game object's inverse. The two cancel
    // out when the renderer draws with its own transform, but not when it draws with a static
    // batch root.
    Matrix4x4f localToObject;
    MultiplyMatrices4x4(transform->GetWorldToLocalMatrix(), info.worldMatrix, localToObject);
    box = TransformAABB(info.localAABB, localToObject);
    return true;
}

void GetNonPersistentRenderers(dynamic_array<Renderer*>& out)
{
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(Renderer::kClassID, renderers, false);
    if (!out.reserve(out.size() + renderers.size()))
        std::abort();
    for (Object* object : renderers)
    {
        if (!object->IsPersistent())
            out.push_back(static_cast<Renderer*>(object));
    }
}
