#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Serialize/PPtr.h"

class Mesh;

// The component that holds a game object's mesh reference, stored as "m_Mesh" (older data:
// "m_LodMesh"). Main thread.
class MeshFilter : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(MeshFilter, Component, 33)

public:
    explicit MeshFilter(MemoryLabel label) : Component(label) {}

    static void InitializeClass();

    void SetSharedMesh(InstanceID meshID) { m_Mesh.SetInstanceID(meshID); }
    InstanceID GetMeshInstanceID() const { return m_Mesh.GetInstanceID(); }

private:
    PPtr<Mesh> m_Mesh;
};
