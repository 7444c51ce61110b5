/*
 * Decides by class tests, and by a depth-first search for game objects, whether render walks hold
 * an object. A component is judged by its own class or by the filter lists of cameras beside it, a
 * game object by its components and then its transform's children. Nothing is cached, so each call
 * reads the hierarchy as it stands.
 */
#include "Runtime/Camera/RenderWalkObjects.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// A component's own class doesn't show this role, so the cameras on its game object are asked;
// without a game object the answer is false.
bool IsImageFilterOfItsCamera(const Component& component)
{
    const GameObject* owner = component.GetGameObjectPtr();
    if (owner == nullptr)
        return false;
    for (int i = 0; i < owner->GetComponentCount(); ++i)
    {
        const Component& other = owner->GetComponentAtIndex(i);
        if (IsDerivedFrom(other, Camera::kClassID) &&
            static_cast<const Camera&>(other).GetImageFilters().HasTarget(&component))
            return true;
    }
    return false;
}

bool IsHeldComponent(const Component& component)
{
    return IsDerivedFrom(component, Renderer::kClassID) || IsDerivedFrom(component, Camera::kClassID) ||
           IsImageFilterOfItsCamera(component);
}

bool HierarchyHoldsAny(const GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (IsHeldComponent(gameObject.GetComponentAtIndex(i)))
            return true;
    }
    if (const Transform* transform = gameObject.GetTransformPtr())
    {
        // A child whose game object is null is skipped together with its subtree.
        for (const Transform* child : transform->GetChildrenInternal())
        {
            if (const GameObject* childObject = child->GetGameObjectPtr();
                childObject != nullptr && HierarchyHoldsAny(*childObject))
                return true;
        }
    }
    return false;
}
} // namespace

bool IsHeldByRenderWalks(const Object& object)
{
    if (IsDerivedFrom(object, GameObject::kClassID))
        return HierarchyHoldsAny(static_cast<const GameObject&>(object));
    if (IsDerivedFrom(object, Component::kClassID))
        return IsHeldComponent(static_cast<const Component&>(object));
    return false;
}
