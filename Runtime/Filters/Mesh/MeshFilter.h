#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Serialize/PPtr.h"

// The mesh filter component that holds a game object's mesh for its mesh renderer.

class Mesh;

// The component that holds a game object's mesh reference, stored as "m_Mesh" (older data:
// "m_LodMesh"), and hands it to the mesh renderer of its game object: after load, when a
// component joins the game object, and whenever the reference is set. A script that asks for the
// filter's own mesh gets a copy of the shared one, made once and put in its place, so that
// changing it changes this filter alone. Main thread.
class MeshFilter : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(MeshFilter, Component, 33)

public:
    explicit MeshFilter(MemoryLabel label) : Component(label) {}

    static void InitializeClass();

    void InitializeAfterLoad(int awakeMode) override;

    // Stores the id and passes it on to the game object's mesh renderer.
    void SetSharedMesh(InstanceID meshID);
    InstanceID GetMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    // The referenced mesh while it exists, or null.
    Mesh* GetSharedMesh() const;
    // The filter's own mesh (Mesh::GetInstanceForOwner): a copy of the referenced mesh named
    // "<name> Instance", made on the first call, or a new empty mesh when there is none; it takes
    // the reference's place.
    Mesh* GetMeshInstance();
    // Gives the game object's mesh renderer the filter's mesh when it holds another.
    void AssignMeshToRenderer();

private:
    PPtr<Mesh> m_Mesh;
};
