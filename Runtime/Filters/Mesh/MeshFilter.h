#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Serialize/PPtr.h"

class Mesh;

// The component that holds a game object's mesh reference, stored as "m_Mesh" (older data:
// "m_LodMesh"). A script that asks for the filter's own mesh gets a copy of the shared one, made
// once and put in its place, so that changing it changes this filter alone. Main thread.
class MeshFilter : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(MeshFilter, Component, 33)

public:
    explicit MeshFilter(MemoryLabel label) : Component(label) {}

    static void InitializeClass();

    // Stores the mesh and hands it to the game object's mesh renderer.
    void SetSharedMesh(InstanceID meshID);
    InstanceID GetMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    // The referenced mesh while it exists, or null.
    Mesh* GetSharedMesh() const;
    // The filter's own copy of the referenced mesh ("<name> Instance"), made on the first call and
    // kept while it stays referenced; null without a mesh.
    Mesh* GetInstantiatedMesh();

private:
    PPtr<Mesh> m_Mesh;
    // The copy GetInstantiatedMesh made; not stored, so a loaded filter shares its mesh again.
    InstanceID m_OwnMesh = 0;
};
