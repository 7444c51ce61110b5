/*
 * Answers the engine's physics requests by forwarding them to rigid bodies, colliders, the physics
 * manager or the kit. Meshes take one path: an engine mesh is cooked into a memory stream, and the
 * kit then builds a convex or triangle mesh from those bytes; bytes cooked earlier join at the
 * second step. Kit objects leave as untyped pointers, so the caller has to remember which kind it
 * holds and hand it to the matching release call. The only state kept here is the converter for
 * collision records, which stays null until one is installed.
 */
#include "Runtime/Dynamics/PhysicsModule.h"

#include "Platform/PhysicsKit/Physics.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/CollisionEvents.h"
#include "Runtime/Dynamics/Colliders/CollisionMeshData.h"
#include "Runtime/Dynamics/Colliders/MemoryStream.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/ModuleInterfaces.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace
{
CollisionScriptObjectConverter s_CollisionConverter = nullptr;

// Empty, with its storage given back.
void Empty(dynamic_array<uint8_t>& bytes)
{
    // Moving into a local hands it the storage, which is freed when the local goes out of scope;
    // clear() alone could keep the capacity. The clear that follows leaves the moved-from array in
    // a known empty state.
    dynamic_array<uint8_t> released(std::move(bytes));
    bytes.clear();
}

// The convex flag must match the way the bytes were cooked, since it alone picks the kit's reader.
// The result is a ConvexMesh or a TriangleMesh behind a void pointer, or null while the kit is
// absent.
void* CreateFromStream(bool convex, MemoryStream& stream)
{
    PhysicsKit::Physics* physics = GetPhysics();
    if (physics == nullptr)
        return nullptr;
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}
} // namespace

void PhysicsModule::SetRigidbodyState(Rigidbody& body, const RigidbodyState& state)
{
    // The pose goes in before the velocities. Rotation is read as x, y, z, w, the same order
    // GetRigidbodyState writes.
    body.SetPosition(Vector3f(state.position[0], state.position[1], state.position[2]));
    body.SetRotation(Quaternionf(state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3]));
    body.SetVelocity(Vector3f(state.velocity[0], state.velocity[1], state.velocity[2]));
    body.SetAngularVelocity(Vector3f(state.angularVelocity[0], state.angularVelocity[1], state.angularVelocity[2]));
}

void PhysicsModule::GetRigidbodyState(Rigidbody& body, RigidbodyState& state)
{
    const Vector3f position = body.GetPosition();
    const Quaternionf rotation = body.GetRotation();
    const Vector3f velocity = body.GetVelocity();
    const Vector3f angular = body.GetAngularVelocity();
    // The order here is the memory layout of RigidbodyState: position 0 to 2, rotation 3 to 6,
    // velocity 7 to 9, angular velocity 10 to 12. The assertion below checks the size only, so
    // reordering the record's fields would still compile and would silently mix up the values.
    const float values[13] = {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w,
                              velocity.x, velocity.y, velocity.z, angular.x,  angular.y,  angular.z};
    static_assert(sizeof(RigidbodyState) == sizeof(values), "the state record is thirteen floats");
    std::memcpy(&state, values, sizeof(values));
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Rigidbody& body)
{
    return body.GetVelocity();
}

Vector3f PhysicsModule::GetComponentBodyVelocity(Component& component)
{
    // The class ID is compared for equality, which is what makes the cast below valid. Any other
    // component, even one on the same object as a body, answers zero velocity.
    if (component.GetClassID() != Rigidbody::kClassID)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return static_cast<Rigidbody&>(component).GetVelocity();
}

Vector3f PhysicsModule::GetGravity()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        return manager->GetGravity();
    return Vector3f(0.0f, 0.0f, 0.0f);
}

void PhysicsModule::SetCapsuleHeight(CapsuleCollider& capsule, float height)
{
    capsule.SetHeight(height);
}

void SetCollisionScriptObjectConverter(CollisionScriptObjectConverter converter)
{
    s_CollisionConverter = converter;
}

CollisionScriptObjectConverter GetCollisionScriptObjectConverter()
{
    return s_CollisionConverter;
}

void* PhysicsModule::CreateCollisionScriptObject(void* nativeCollision)
{
    // The message payload of a collision is the manager's record, with its reversed flag set for
    // the receiver at hand.
    if (nativeCollision == nullptr || s_CollisionConverter == nullptr)
        return nullptr;
    // The record is passed on by reference, so its reversed flag must already be set for the
    // current receiver when this is called.
    return s_CollisionConverter(*static_cast<const CollisionRecord*>(nativeCollision));
}

int32_t PhysicsModule::GetColliderMaterial(Collider& collider)
{
    return collider.GetMaterial().GetInstanceID();
}

int32_t PhysicsModule::GetMeshColliderMesh(MeshCollider& collider)
{
    return collider.GetMesh().GetInstanceID();
}

// Cooks and builds in one go, using whatever parameters the shared cooker holds at the time. A
// mesh that fails to cook gives null. The caller owns the result and releases it with
// ReleaseConvexMesh when convex was true, otherwise with ReleaseTriangleMesh.
void* PhysicsModule::CreateCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int flags)
{
    const PhysicsKit::Cooking* cooking = GetCooking();
    if (cooking == nullptr)
        return nullptr;
    MemoryStream stream(nullptr, 0);
    if (!CookMesh(*cooking, mesh, convex, transform, flags, stream))
        return nullptr;
    return CreateFromStream(convex, stream);
}

// Produces bytes only, untransformed and with no flags, for CreateMeshFromCookedData to turn into
// a kit mesh later. Whatever out held before is replaced, and it ends up empty when cooking fails
// or there is no cooker, so an empty array is the sign of failure.
void PhysicsModule::CookCollisionMesh(Mesh& mesh, bool convex, int32_t cookingValue, dynamic_array<uint8_t>& out)
{
    PhysicsKit::Cooking* cooking = GetCooking();
    if (cooking == nullptr)
    {
        Empty(out);
        return;
    }
    // Main thread only: no other cooking runs while the parameters are swapped.
    const PhysicsKit::CookingParams saved = cooking->getParams();
    // Only the quantization differs from the shared parameters; the rest of the copy stays as it
    // was.
    PhysicsKit::CookingParams pass = saved;
    pass.midphaseQuantization = cookingValue;
    cooking->setParams(pass);
    MemoryStream stream(nullptr, 0);
    if (CookMesh(*cooking, mesh, convex, Matrix4x4f::Identity(), 0, stream))
        out.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
    else
        Empty(out);
    // Both outcomes above reach this line. An early return between the two setParams calls would
    // leave this mesh's value in force for every later cook, CreateCollisionMesh included.
    cooking->setParams(saved);
}

void PhysicsModule::UpdateClothVertices(void*, const void*, const void*, const void*, uint32_t, bool)
{
    // No cloth class is registered, so no cloth ever asks for skinned vertices.
}

void PhysicsModule::ReleaseHeightField(void* heightField)
{
    // Once the physics object is gone the pointer is not touched at all. The two mesh releases
    // below follow the same rule.
    if (heightField != nullptr && GetPhysics() != nullptr)
        static_cast<PhysicsKit::HeightField*>(heightField)->release();
}

void* PhysicsModule::CreateHeightField(const void* description)
{
    PhysicsKit::Physics* physics = GetPhysics();
    if (physics == nullptr || description == nullptr)
        return nullptr;
    return physics->createHeightField(*static_cast<const PhysicsKit::HeightFieldDesc*>(description));
}

void PhysicsModule::ReleaseTriangleMesh(void* mesh)
{
    if (mesh != nullptr && GetPhysics() != nullptr)
        static_cast<PhysicsKit::TriangleMesh*>(mesh)->release();
}

void PhysicsModule::ReleaseConvexMesh(void* mesh)
{
    if (mesh != nullptr && GetPhysics() != nullptr)
        static_cast<PhysicsKit::ConvexMesh*>(mesh)->release();
}

void* PhysicsModule::CreateMeshFromCookedData(bool convex, const void* bytes, size_t byteCount)
{
    // The stream takes a 32-bit length, so a larger count is refused instead of being cut:
    // 4294967306 bytes would otherwise turn into 10.
    if (bytes == nullptr || byteCount > UINT32_MAX)
        return nullptr;
    // A stream over caller data is only read.
    MemoryStream stream(const_cast<uint8_t*>(static_cast<const uint8_t*>(bytes)), uint32_t(byteCount));
    return CreateFromStream(convex, stream);
}

// The block must have been allocated under kMemDefault, the label it is freed with.
void PhysicsModule::FreeMemory(void* block)
{
    if (block != nullptr)
        FreeWithLabel(block, kMemDefault);
}

void PhysicsModuleCreate(RuntimeCallbackRegistry& registry)
{
    // Nothing is installed at this point; the two callbacks do the work when the registry runs
    // them. Install and uninstall must name the same types and memory label.
    registry.Register([](void*) { InstallModuleInterface<PhysicsModule, IPhysics>(&SetPhysicsModule, kMemPhysics); },
                      [](void*) {
                          UninstallModuleInterface<PhysicsModule, IPhysics>(&GetPhysicsModule, &SetPhysicsModule,
                                                                            kMemPhysics);
                      },
                      0, nullptr);
}
