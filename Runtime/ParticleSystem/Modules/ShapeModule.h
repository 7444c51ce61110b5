#pragma once

// The shape module: where new particles are born and in which direction they start, on simple
// shapes or on the vertices, edges and triangles of a mesh.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemPlayState.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstddef>
#include <cstdint>

class ParticleStore;
class ParticleSystem;
struct ParticleSystemMainParameters;
struct SkinMeshInfo;

// One emitting triangle of a mesh source: its sub-mesh's colour, its area, its corners.
struct ShapeMeshTriangle
{
    ColorRGBA32 color;
    float area;
    uint16_t indices[3];
};

// Samples the emission shape in the emitter's local space: sphere, hemisphere, cone, box, circle,
// edge (types 0-5, 7-12) or a mesh (6 from m_Mesh, 13 from a mesh renderer, 14 from a skinned
// mesh renderer in its pose). A new particle's position moves by the sampled offset and its
// velocity turns into the sampled direction, keeping its length.
//
// Embedded in its system. Settings, the resolved mesh and the triangle list change on the main
// thread only (loads, mesh messages, acquire and release); births in update jobs read them and the
// vertex data held between AcquireMeshData and ReleaseMeshData, which cannot change under them.
// The resolved mesh is followed through the mesh's user list, whose messages reach the owning
// system: a destroyed mesh is forgotten, a changed one rebuilds the triangle list.
class ShapeModule : public ParticleSystemModule
{
public:
    enum Type : int32_t
    {
        kSphere = 0,
        kSphereShell = 1,
        kHemisphere = 2,
        kHemisphereShell = 3,
        kCone = 4,
        kBox = 5,
        kMesh = 6,
        kConeShell = 7,
        kConeVolume = 8,
        kConeVolumeShell = 9,
        kCircle = 10,
        kCircleEdge = 11,
        kSingleSidedEdge = 12,
        kMeshRenderer = 13,
        kSkinnedMeshRenderer = 14,
    };
    enum PlacementMode : int32_t
    {
        kVertex = 0,
        kEdge = 1,
        kTriangle = 2,
    };

    ShapeModule() : ParticleSystemModule(true) {}
    ~ShapeModule() override;
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;
    static const char* GetTypeString() { return "ShapeModule"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency();
    // Leaves the old mesh, records the owner, resolves the mesh source and reseeds.
    void InitializeAfterLoad(ParticleSystem& system, const ParticleSystemMainParameters& main);
    void ResetSeed(const ParticleSystemMainParameters& main);
    // Every setting, the mesh bounds, the resolved mesh and its triangles; not the generator, the
    // owner or held vertex data.
    void CopyFrom(const ShapeModule& other);

    // Places particles [first, store size) with the emission matrix the initial module used.
    void Start(const ParticleSystemMainParameters& main, const ParticleSystemPlayState& playState, ParticleStore& store,
               const Matrix4x4f& emission, size_t first, bool axisFlag);
    // The last step of every shape: optional random direction, shape scale, the emission matrix,
    // the speed kept, and the axis of rotation when the store keeps one.
    static void ApplyToParticle(const Matrix4x4f& emission, const Vector3f& shapeScale, ParticleStore& store, size_t i,
                                Vector3f position, Vector3f direction, XorshiftRandom& random, bool randomizeDirection,
                                bool axisFlag);
    // Grows the box [boxMin, boxMax] by the shape, scaled, with the travel of the slowest and the
    // fastest particle.
    void CalculateBounds(Vector3f& boxMin, Vector3f& boxMax, const Vector3f& scale, float travel0, float travel1) const;

    // Mesh sources.
    void ResolveMeshSource();
    void BuildTriangleList();
    void OnMeshDeleted();
    void DetachFromMesh();
    // Holds the mesh's vertex data (and, for a skinned renderer, its pose relative to the emitter)
    // for the update jobs; main thread, before them.
    void AcquireMeshData(const Matrix4x4f& worldToLocal);
    void ReleaseMeshData();

    Mesh* GetResolvedMesh() const { return m_ResolvedMesh; }
    // The mesh renderer or skinned mesh renderer that types 13 and 14 name, when it is loaded.
    Renderer* ResolveRenderer() const;
    const dynamic_array<ShapeMeshTriangle>& GetTriangles() const { return m_Triangles; }
    float GetTotalArea() const { return m_TotalArea; }
    // The vertex data held for the update jobs, or null.
    SharedMeshData* GetMeshData() const { return m_MeshData; }
    Vector3f GetMeshCenter() const { return m_MeshCenter; }
    Vector3f GetMeshExtent() const { return m_MeshExtent; }

    int32_t type = kCone;
    float radius = 1.0f;
    float angle = 25.0f;
    float length = 5.0f;
    float boxX = 1.0f;
    float boxY = 1.0f;
    float boxZ = 1.0f;
    float arc = 360.0f;
    int32_t placementMode = kVertex;
    PPtr<Mesh> m_Mesh;
    PPtr<MeshRenderer> m_MeshRenderer;
    PPtr<SkinnedMeshRenderer> m_SkinnedMeshRenderer;
    int32_t m_MeshMaterialIndex = 0;
    float m_MeshNormalOffset = 0.0f;
    bool randomDirection = false;
    bool m_UseMeshMaterialIndex = false;
    bool m_UseMeshColors = true;
    XorshiftRandom generator;

private:
    void StartFromMesh(const ParticleSystemPlayState& playState, ParticleStore& store, const Matrix4x4f& emission,
                       size_t first, bool axisFlag);
    void ForgetMesh();
    void LinkToMesh(Mesh& mesh);

    ParticleSystem* m_Owner = nullptr;
    Mesh* m_ResolvedMesh = nullptr;
    Vector3f m_MeshCenter = Vector3f(0, 0, 0);
    Vector3f m_MeshExtent = Vector3f(0, 0, 0);
    SharedMeshData* m_MeshData = nullptr;
    SkinMeshInfo* m_SkinningData = nullptr;
    dynamic_array<ShapeMeshTriangle> m_Triangles;
    float m_TotalArea = 0.0f;
    MeshUserListNode m_MeshUser;
};

template <class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(arc, "arc");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
    transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    transfer.Transfer(randomDirection, "randomDirection");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // The first layout's cone always started in random directions inside the cone.
        if (transfer.IsVersionAtMost(1) && type == kCone)
            randomDirection = true;
    }
}
