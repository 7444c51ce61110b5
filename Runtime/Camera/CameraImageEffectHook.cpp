#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DeferredDestruction.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Camera/RenderLoop/DeferredShadingRenderLoop.h"
#include "Runtime/Camera/RenderWalkObjects.h"
#include "Runtime/Graphics/CameraImageEffects.h"

namespace
{
// Behaviours' image effects as the cameras' image filters, placed by the behaviour's index among
// its game object's components.
class CameraImageEffects final : public ICameraImageEffects
{
public:
    void AddImageEffect(Component& camera, ImageEffectCallback callback, Object* behaviour, bool opaque,
                        bool transformsToLDR) override
    {
        Camera* target = AsCamera(camera);
        if (target == nullptr)
            return;
        target->AddImageFilter(ImageFilter{behaviour, callback, ComponentIndexOf(behaviour), transformsToLDR, opaque});
    }
    void RemoveImageEffect(Component& camera, ImageEffectCallback callback, Object* behaviour) override
    {
        if (Camera* target = AsCamera(camera))
            target->RemoveImageFilter(ImageFilter{behaviour, callback, -1, false, false});
    }

private:
    static Camera* AsCamera(Component& component)
    {
        return IsDerivedFrom(component, Camera::kClassID) ? static_cast<Camera*>(&component) : nullptr;
    }
    // -1 for a behaviour that is not a component on a game object.
    static int32_t ComponentIndexOf(Object* behaviour)
    {
        if (behaviour == nullptr || !IsDerivedFrom(*behaviour, Component::kClassID))
            return -1;
        const auto* component = static_cast<const Component*>(behaviour);
        const GameObject* owner = component->GetGameObjectPtr();
        return owner != nullptr ? owner->GetComponentIndex(component) : -1;
    }
};

CameraImageEffects s_ImageEffects;
} // namespace

void Camera::InitializeClass()
{
    SetCameraImageEffects(&s_ImageEffects);
    SetDestructionDeferralTest(&IsHeldByRenderWalks);
}

void Camera::CleanupClass()
{
    if (GetCameraImageEffects() == &s_ImageEffects)
        SetCameraImageEffects(nullptr);
    SetDestructionDeferralTest(nullptr);
    Graphics::ForgetBlitMaterial();
    ReleaseDeferredMaterials(false);
}
