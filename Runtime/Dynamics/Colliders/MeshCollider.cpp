/*
 * Turns a mesh into collision geometry and keeps it in step with the mesh, the transform and the
 * convex and trigger settings. CreateShapeForKind asks GetPhysicsMesh for the mesh's shared kit
 * mesh or a private copy with the scale baked in, then makes a shape if the combination is
 * allowed. ScaleChanged swaps the geometry of a live shape, while a new mesh or convexity goes
 * through a full rebuild. m_SharedMeshUsed records who owns the kit mesh in the current shape,
 * which decides whether ReleaseBaked may drop it.
 */
#include "Runtime/Dynamics/Colliders/MeshCollider.h"

#include "Platform/PhysicsKit/RigidActor.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

namespace
{
constexpr const char* kConcaveTriggerError = "Triggers on concave MeshColliders are not supported";
constexpr const char* kConcaveTriggerBreach =
    "Non-convex MeshCollider cannot be used as a trigger in Mirel 5.\nIf you want to use this mesh as a trigger you "
    "have to make the MeshCollider convex.";
constexpr const char* kConcaveBodyBreach =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Mirel 5.\nIf you want to use a "
    "non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
constexpr const char* kNotReadableError =
    "This MeshCollider requires the mesh to be marked as readable in order to be usable with the given transform.";
constexpr const char* kScaleFailedWarning =
    "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.";
// Above this an off-diagonal term of the scale matrix is a shear that a mesh scale cannot express.
constexpr float kShearTolerance = 0.01f;

// The kit mesh a shape's geometry holds, or null.
void* KitMeshOf(const PhysicsKit::Shape& shape)
{
    const PhysicsKit::Geometry& geometry = shape.getGeometry();
    if (geometry.type == PhysicsKit::kGeometryConvexMesh)
        return geometry.convexMesh;
    if (geometry.type == PhysicsKit::kGeometryTriangleMesh)
        return geometry.triangleMesh;
    return nullptr;
}

PhysicsKit::MeshScale MeshScaleOf(const Vector3f& scale)
{
    PhysicsKit::MeshScale meshScale;
    meshScale.scale = ToKit(scale);
    return meshScale;
}
} // namespace

MeshCollider::MeshCollider(MemoryLabel label) : Collider(label)
{
}

MeshCollider::~MeshCollider() = default;

void MeshCollider::InitializeClass()
{
    // Without a message handler nothing is registered, and mesh edits and deletions go unheard.
    if (GetMessageHandler() == nullptr)
        return;
    RegisterClassMessageHandler(kClassID, kOnDidModifyMeshDelete, &MeshCollider::OnMeshDeleted, 0);
    RegisterClassMessageHandler(kClassID, kOnDidModifyMesh, &MeshCollider::OnMeshModified, 0);
}

template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(MeshCollider)

Mesh* MeshCollider::GetSharedMesh() const
{
    // The id is resolved on each call and no mesh pointer is kept. The class check must precede
    // the downcast, because an id alone does not prove that it names a mesh.
    Object* object = DereferenceInstanceID(m_Mesh.GetInstanceID());
    if (object == nullptr || !IsDerivedFrom(*object, Mesh::kClassID))
        return nullptr;
    return static_cast<Mesh*>(object);
}

// The early null returns leave scale and shared as the caller set them, so test the result before
// using either.
void* MeshCollider::GetPhysicsMesh(Vector3f& scale, bool& shared)
{
    Mesh* mesh = GetSharedMesh();
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    Matrix4x4f matrix;
    const uint8_t kind = GetGameObject().GetTransform().GetWorldScaleAndShearMatrix(matrix);
    // A stale cache no longer matches the mesh: the collider cooks its own copy.
    bool needsBake = mesh->GetCollisionShapes().IsChanged();
    if ((kind & kNonUniformScaleTransform) != 0)
    {
        for (int row = 0; row < 3 && !needsBake; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                const float value = matrix.Get(row, column);
                // A mesh scale is three factors along the axes. A diagonal of 2, 3, 1 keeps the
                // shared mesh; a diagonal of -1, 2, 1 or an off-diagonal term of 0.02 needs a
                // bake. A term of exactly 0.01 still passes.
                if ((row != column && std::fabs(value) > kShearTolerance) || (row == column && value < 0.0f))
                {
                    needsBake = true;
                    break;
                }
            }
        }
    }
    if (needsBake)
    {
        // Baking needs the vertices on the CPU; the shared path below does not, so it works for
        // unreadable meshes too.
        if (!mesh->IsReadable())
        {
            LogMessage(kNotReadableError, 0, "", 0, kLogError, GetInstanceID(), 0, 0);
            return nullptr;
        }
        IPhysics* physics = GetPhysicsModule();
        if (physics == nullptr)
            return nullptr;
        // The matrix goes into the cooked copy itself, so a unit scale keeps it from being applied
        // twice.
        scale = Vector3f(1.0f, 1.0f, 1.0f);
        shared = false;
        return physics->CreateCollisionMesh(*mesh, m_Convex, matrix, int(kind));
    }
    scale = Vector3f(matrix.Get(0, 0), matrix.Get(1, 1), matrix.Get(2, 2));
    shared = true;
    return m_Convex ? mesh->GetConvexCollisionMesh() : mesh->GetTriangleCollisionMesh();
}

void MeshCollider::ReleaseBaked(void* kitMesh, bool shared) const
{
    if (shared || kitMesh == nullptr || GetPhysics() == nullptr)
        return;
    // A copy the current shape holds must stay. This lets CreateShapeForKind call here after every
    // attempt: the copy goes just when no shape took it.
    if (m_Shape != nullptr && KitMeshOf(*m_Shape) == kitMesh)
        return;
    // The kit counts the shapes that use a mesh, so the copy goes once the last shape has let go.
    if (m_Convex)
        static_cast<PhysicsKit::ConvexMesh*>(kitMesh)->release();
    else
        static_cast<PhysicsKit::TriangleMesh*>(kitMesh)->release();
}

void MeshCollider::QueueBreach(const char* message)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->QueueDeferredMessage(message, *this);
}

void MeshCollider::CreateShapeForKind(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        DestroyShape();
    // Recorded even if no kit mesh comes of it, so that SetMesh can compare against the last
    // attempt.
    m_BuiltMesh = m_Mesh.GetInstanceID();
    Vector3f scale;
    bool shared = true;
    void* kitMesh = GetPhysicsMesh(scale, shared);
    if (kitMesh == nullptr)
        return;
    m_SharedMeshUsed = shared;
    // Joins the user list before the checks below, so a collider that ends up without a shape
    // because of a breach still hears of edits to its mesh.
    if (Mesh* mesh = GetSharedMesh())
        mesh->AddUser(m_MeshNode);
    // A message queued by an earlier attempt goes before this one may queue its own, so the report
    // matches the latest state.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveDeferredMessage(*this);
    if (m_Convex)
        CreateActorAndShape(
            PhysicsKit::Geometry::Convex(static_cast<PhysicsKit::ConvexMesh*>(kitMesh), MeshScaleOf(scale)), ignore);
    else
    {
        // The body is tested first: a concave trigger on a non-kinematic body reports the body,
        // not the trigger.
        Rigidbody* body = FindAttachedRigidbody(ignore);
        if (body != nullptr && !body->GetIsKinematic())
            QueueBreach(kConcaveBodyBreach);
        else if (GetIsTrigger())
            QueueBreach(kConcaveTriggerBreach);
        else
            CreateActorAndShape(PhysicsKit::Geometry::Triangles(static_cast<PhysicsKit::TriangleMesh*>(kitMesh),
                                                                MeshScaleOf(scale), 0),
                                ignore);
    }
    // A copy that no shape took (a breach, or a shape the kit refused) is not kept.
    ReleaseBaked(kitMesh, shared);
    // From here SetMesh with the same id does nothing until the mesh reports another edit.
    m_MeshChanged = false;
}

void MeshCollider::DestroyShape()
{
    // These two steps stand outside the shape test because a breach leaves a list entry and a
    // queued message but no shape.
    m_MeshNode.Unlink();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveDeferredMessage(*this);
    if (m_Shape != nullptr)
    {
        // The pointer must be read while the shape exists. The release has to follow the base
        // call, since ReleaseBaked skips a mesh that the current shape still holds.
        void* kitMesh = KitMeshOf(*m_Shape);
        Collider::DestroyShape();
        ReleaseBaked(kitMesh, m_SharedMeshUsed);
    }
    m_MeshChanged = false;
}

void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    Vector3f scale;
    bool shared = true;
    void* kitMesh = GetPhysicsMesh(scale, shared);
    // A failed lookup leaves the old geometry, and with it the old scale, on the shape.
    if (kitMesh == nullptr)
    {
        LogMessage(kScaleFailedWarning, 0, "", 0, kLogScriptingWarning, GetInstanceID(), 0, 0);
        return;
    }
    PhysicsKit::Geometry geometry = m_Shape->getGeometry();
    // The old mesh and its ownership are saved because both are needed for the release at the end,
    // after the shape and m_SharedMeshUsed have moved on to the new one.
    void* previous = KitMeshOf(*m_Shape);
    const bool previousShared = m_SharedMeshUsed;
    geometry.meshScale.scale = ToKit(scale);
    if (m_Convex)
        geometry.convexMesh = static_cast<PhysicsKit::ConvexMesh*>(kitMesh);
    else
        geometry.triangleMesh = static_cast<PhysicsKit::TriangleMesh*>(kitMesh);
    m_Shape->setGeometry(geometry);
    // Reading the mesh back is how a refusal is noticed.
    if (KitMeshOf(*m_Shape) != kitMesh)
    {
        // The kit refused the geometry: the shape keeps the old one, and a new copy goes.
        ReleaseBaked(kitMesh, shared);
        return;
    }
    m_SharedMeshUsed = shared;
    ReleaseBaked(previous, previousShared);
}

void MeshCollider::TransformChanged(uint32_t changeMask)
{
    if (m_Shape != nullptr)
    {
        // The parent step, then scale, pose and mass as the other kinds follow their transform.
        PrimitiveTransformChanged(changeMask);
        return;
    }
    // A collider left without a shape (under a zero scale, say) tries again on every change.
    if (IsActiveAndEnabled())
        CreateShapeForKind(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    // A trigger has to stop being one before it can turn concave. The refusal leaves m_Convex and
    // the shape as they were.
    if (!convex && GetIsTrigger())
    {
        LogMessage(kConcaveTriggerError, 0, "", 0, kLogError, GetInstanceID(), 0, 0);
        return;
    }
    m_Convex = convex;
    if (IsActiveAndEnabled())
        CreateShapeForKind(nullptr);
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    // The counterpart of the test in SetConvex: between them, these setters keep a concave
    // collider from becoming a trigger.
    if (trigger && !m_Convex)
    {
        LogMessage(kConcaveTriggerError, 0, "", 0, kLogError, GetInstanceID(), 0, 0);
        return;
    }
    Collider::SetIsTrigger(trigger);
}

void MeshCollider::SetMesh(InstanceID mesh)
{
    // Compares with the mesh last built from, not with m_Mesh: InitializeAfterLoad passes m_Mesh
    // itself, which would match every time and hide a newly loaded reference.
    if (mesh == m_BuiltMesh && !m_MeshChanged)
        return;
    m_Mesh.SetInstanceID(mesh);
    if (IsActiveAndEnabled())
        CreateShapeForKind(nullptr);
}

void MeshCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        const Component* filter = gameObject->QueryComponentByClassId(MeshFilter::kClassID);
        // The filter's mesh fills an empty reference; one already set is kept.
        if (filter != nullptr && m_Mesh.GetInstanceID() == 0)
        {
            const InstanceID mesh = static_cast<const MeshFilter*>(filter)->GetMeshInstanceID();
            if (mesh != m_Mesh.GetInstanceID())
            {
                m_Mesh.SetInstanceID(mesh);
                if (IsActiveAndEnabled())
                    CreateShapeForKind(nullptr);
            }
        }
    }
    m_Convex = false;
    // Makes the next SetMesh go through even for the same mesh.
    m_MeshChanged = true;
}

void MeshCollider::InitializeAfterLoad(int awakeMode)
{
    if (m_Shape != nullptr)
    {
        // Loading has already overwritten m_Convex, so the live shape's geometry type is what
        // still tells the old setting.
        if (m_Convex != (m_Shape->getGeometryType() == PhysicsKit::kGeometryConvexMesh))
            SetConvex(m_Convex);
        // Tested again because the rebuild in SetConvex can end without a shape.
        if (m_Shape != nullptr)
            SetMesh(m_Mesh.GetInstanceID());
    }
    Super::InitializeAfterLoad(awakeMode);
}

void MeshCollider::CleanupBeforeDestroy()
{
    // Leaves the mesh's user list before this object goes, so the list does not keep a node inside
    // a dead collider.
    m_MeshNode.Unlink();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveDeferredMessage(*this);
    Super::CleanupBeforeDestroy();
}

void MeshCollider::OnMeshDeleted(Object& receiver, int32_t, MessagePayload&)
{
    // The shape goes but m_Mesh keeps its id.
    static_cast<MeshCollider&>(receiver).DestroyShape();
}

void MeshCollider::OnMeshModified(Object& receiver, int32_t, MessagePayload&)
{
    // Nothing is cooked here, so a run of edits costs one flag. The rebuild comes with the next
    // SetMesh or shape creation.
    static_cast<MeshCollider&>(receiver).m_MeshChanged = true;
}
