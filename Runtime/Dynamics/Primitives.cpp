#include "Runtime/Dynamics/Primitives.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"

#include <iterator>

namespace
{
enum class ColliderSetUp
{
    kKeepDefaults,
    kCapsuleHeight,
    kFitToMesh,
};

struct PrimitiveDescription
{
    const char* name;
    const char* colliderClass;
    const char* meshName;
    ColliderSetUp setUp;
};

// In PrimitiveType order.
constexpr PrimitiveDescription kPrimitives[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", ColliderSetUp::kKeepDefaults},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", ColliderSetUp::kCapsuleHeight},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", ColliderSetUp::kCapsuleHeight},
    {"Cube", "BoxCollider", "Cube.fbx", ColliderSetUp::kFitToMesh},
    {"Plane", "MeshCollider", "New-Plane.fbx", ColliderSetUp::kFitToMesh},
    {"Quad", "MeshCollider", "Quad.fbx", ColliderSetUp::kFitToMesh},
};

// The built-in meshes are as tall as the capsule collider fits them.
constexpr float kCapsuleHeight = 2.0f;

void SetCapsuleHeight(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != CapsuleCollider::kClassID)
            continue;
        auto& capsule = static_cast<CapsuleCollider&>(gameObject.GetComponentAtIndex(i));
        // Through the module's slot, as the rest of the engine reaches the physics; a process
        // without the module (tools, some tests) tells the collider itself, which is all the
        // module does.
        if (IPhysics* physics = GetPhysicsModule())
            physics->SetCapsuleHeight(capsule, kCapsuleHeight);
        else
            capsule.SetHeight(kCapsuleHeight);
        return;
    }
}
} // namespace

GameObject* CreatePrimitive(int32_t type)
{
    if (type < 0 || type >= int32_t(std::size(kPrimitives)))
        return nullptr;
    const PrimitiveDescription& primitive = kPrimitives[type];
    GameObject& gameObject =
        CreateGameObject(primitive.name, "MeshFilter", primitive.colliderClass, "MeshRenderer", nullptr);

    // The filter hands the mesh on to the renderer; a missing mesh leaves both empty.
    if (auto* filter = gameObject.QueryComponent<MeshFilter>())
    {
        Object* mesh = GetResourceManagerBuiltins().GetBuiltinResource(Mesh::kClassID, primitive.meshName);
        filter->SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
    }

    switch (primitive.setUp)
    {
    case ColliderSetUp::kKeepDefaults:
        break;
    case ColliderSetUp::kCapsuleHeight:
        SetCapsuleHeight(gameObject);
        break;
    case ColliderSetUp::kFitToMesh:
        // The collider was added before the mesh and the renderer were there; reset now, it fits
        // the mesh (the box to the renderer's bounds, the mesh collider to the filter's mesh).
        if (auto* collider = gameObject.QueryComponent<Collider>())
            SmartReset(*collider);
        break;
    }

    if (auto* renderer = gameObject.QueryComponent<Renderer>())
    {
        // A renderer's reset gives it its one slot.
        MIREL_ASSERT(renderer->GetMaterialCount() >= 1);
        Mirel::Material* material = Mirel::Material::GetDefaultMaterial();
        renderer->SetMaterialAt(PPtr<Mirel::Material>(material != nullptr ? material->GetInstanceID() : 0), 0);
    }
    return &gameObject;
}
