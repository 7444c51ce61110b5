#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Modules/IPhysics.h"
#include "Tests/TestSupport/NullPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the mesh suites share: the engine's classes with a probe component that records the mesh
// messages it receives, a recording physics module for the slot, and small meshes.

class MeshUserProbe : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(MeshUserProbe, Component, 324)

public:
    explicit MeshUserProbe(MemoryLabel label) : Component(label) {}
    MeshUserListNode node{this};
    std::vector<std::string> messages;
};

// Records every call; each cooked shape is a distinct non-null handle.
class RecordingPhysics final : public NullPhysics
{
public:
    void* CreateCollisionMesh(Mesh&, bool convex, const Matrix4x4f&, int) override
    {
        calls.push_back(convex ? "cook convex" : "cook triangles");
        return Next();
    }
    void ReleaseConvexMesh(void* shape) override { calls.push_back("release convex " + Name(shape)); }
    void ReleaseTriangleMesh(void* shape) override { calls.push_back("release triangles " + Name(shape)); }
    void* CreateMeshFromCookedData(bool convex, const void*, size_t byteCount) override
    {
        calls.push_back((convex ? "baked convex " : "baked triangles ") + std::to_string(byteCount));
        return Next();
    }

    std::vector<std::string> calls;

private:
    void* Next() { return &m_Handles[m_Used++ % 16]; }
    std::string Name(void* shape) { return std::to_string(static_cast<char*>(shape) - m_Handles); }
    char m_Handles[16] = {};
    int m_Used = 0;
};

// Installs a recording physics module for the test's lifetime.
class PhysicsSlot
{
public:
    PhysicsSlot() : m_Previous(GetPhysicsModule()) { SetPhysicsModule(&physics); }
    ~PhysicsSlot() { SetPhysicsModule(m_Previous); }
    RecordingPhysics physics;

private:
    IPhysics* m_Previous;
};

// Meshes made through the class factory and destroyed as the engine destroys them.
// The physics module the runtime published stays out of its slot while a test runs, so that meshes
// cook nothing unless the test installs a recording module.
class MeshTest : public testing::Test
{
protected:
    MeshTest();
    ~MeshTest() override;
    Mesh& MakeMesh();
    // Any class of the factory, destroyed with the rest (in reverse order of making).
    Object& MakeObject(ClassID classID);
    MeshUserProbe& MakeProbe();
    void Destroy(Object& object);
    // A quad of two triangles over four vertices at z = 0.
    Mesh& MakeQuad();

private:
    std::vector<Object*> m_Objects;
    IPhysics* m_PublishedPhysics;
};
