#pragma once

#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Filters/Mesh/Mesh.h"

// A collider shaped by a mesh: its convex hull, or the triangle mesh itself. Under a plain scale
// it uses the mesh's own shared physics mesh with a mesh scale; under a sheared or mirrored
// non-uniform scale, or while the mesh's shared physics meshes are stale after an edit, a copy
// cooked with the scale that the collider owns and releases once no shape uses it. A concave collider can be neither a trigger nor part of
// a non-kinematic body: such a collider has no shape and its error is logged at the next fixed
// update. Joins the mesh's user list to hear of edits and deletion. Main thread only.
class MeshCollider : public Collider
{
    MIREL_DECLARE_OBJECT_CLASS(MeshCollider, Collider, 64)

public:
    explicit MeshCollider(MemoryLabel label);
    ~MeshCollider() override;

    // Registers the mesh's two messages.
    static void InitializeClass();

    void InitializeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    void CleanupBeforeDestroy() override;

    void SetIsTrigger(bool trigger) override;
    void CreateShapeForKind(Rigidbody* ignore) override;
    void ScaleChanged() override;
    void DestroyShape() override;
    void TransformChanged(uint32_t changeMask) override;

    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetMesh(InstanceID mesh);
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    // The mesh m_Mesh names, or null.
    Mesh* GetSharedMesh() const;
    bool IsUsingSharedMesh() const { return m_SharedMeshUsed; }
    bool IsMeshChanged() const { return m_MeshChanged; }

    // The kit mesh a shape of this collider would use now and the mesh scale to apply; shared
    // tells whether it is the mesh's own (else a baked copy the caller owns). Null for none.
    void* GetPhysicsMesh(Vector3f& scale, bool& shared);

private:
    // Drops a baked kit mesh; shared meshes belong to their mesh.
    void ReleaseBaked(void* kitMesh, bool shared) const;
    void QueueBreach(const char* message);

    static void OnMeshDeleted(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnMeshModified(Object& receiver, int32_t messageIndex, MessagePayload& data);

    bool m_Convex = false;
    bool m_SharedMeshUsed = false;
    PPtr<Mesh> m_Mesh;
    InstanceID m_BuiltMesh = 0;
    MeshUserListNode m_MeshNode{this};
    bool m_MeshChanged = true;
};
