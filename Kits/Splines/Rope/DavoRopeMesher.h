#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The rope's mesh builders: the base the rope calls every frame, the builder that leaves the
// mesh alone, the chain of link objects, the swept tube and the source mesh bent along the rope.
// Owned by their rope; main thread.
namespace MirelEngine
{
class Mesh;
} // namespace MirelEngine

namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;
class DavoRope;

class DavoRopeMesher : public System::Object
{
    MIREL_CLASS(DavoRopeMesher, System::Object, "Kits.Splines", "DavoRopeMesher")
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using UVArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;

    MIREL_FIELD(Ref<PointArray>, verts);
    MIREL_FIELD(Ref<UVArray>, uvs);
    MIREL_FIELD(Ref<IndexArray>, tris);
    MIREL_FIELD(int32_t, vcount) = 0;

    virtual void BuildMesh(DavoRope& rope) { (void)rope; }
    void Build(DavoRope& rope) { BuildMesh(rope); }
};

// Mesh type 2: the rope's mesh stays as it is.
class DavoRopeEmptyMesher : public DavoRopeMesher
{
    MIREL_CLASS(DavoRopeEmptyMesher, DavoRopeMesher, "Kits.Splines", "DavoRopeEmptyMesher")
};

// Child link objects along the rope, alternating two orientations like a metal chain.
class DavoRopeChainMesher : public DavoRopeMesher
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoRopeChainMesher, DavoRopeMesher, "Kits.Splines", "DavoRopeChainMesher")
    using ObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;
    using TransformArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::Transform>>;
    static constexpr const char* kLinkName = "Link";
    static constexpr const char* kZeroLinkLength = "Rope chain link has no length; links not built";
    static constexpr int32_t kMaxLinks = 65535;

    MIREL_FIELD(MirelEngine::Vector3, linkStart){};
    MIREL_FIELD(MirelEngine::Vector3, linkScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, linkEnd){0.0f, 0.1f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector3, linkOffset){};
    MIREL_FIELD(Ref<ObjectList>, linkObjects);
    MIREL_FIELD(bool, randomOrder) = false;
    // Raised to 0.1 when smaller.
    MIREL_FIELD(float, linkSize) = 1.0f;
    // Euler degrees on top of the rope's direction.
    MIREL_FIELD(MirelEngine::Vector3, rotOdd){90.0f, -90.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector3, rotEven){0.0f, -90.0f, 0.0f};
    MIREL_FIELD(int32_t, seed) = 0;
    MIREL_FIELD(int32_t, linkCount) = 0;
    MIREL_FIELD(Ref<TransformArray>, links);
    MIREL_FIELD(bool, rebuildLinks) = false;
    // The source chosen last when taking them in turn.
    MIREL_FIELD(int32_t, lastSource) = 0;

    DavoRopeChainMesher();
    void BuildMesh(DavoRope& rope) override { PlaceLinks(rope); }
    void PlaceLinks(DavoRope& rope);
    void BuildLinks(DavoRope& rope);
    static MirelEngine::Quaternion LinkRotation(MirelEngine::Vector3& from, DavoRope& rope, float a, float b);
    float LinkLength() const { return (linkEnd.y - linkStart.y) * linkScale.x * linkSize; }
    // The index of the next source, or -1 without sources; a random draw of exactly 1 takes the
    // last source.
    int32_t ChooseSource();
    static int32_t RandomSource(float draw, int32_t count);
    // How many links the rope's length holds; -1 (warned) when a link has no length.
    int32_t CountLinks(const DavoRope& rope);
};

// A circular section swept along the rope, optionally as twisted strands with end caps.
class DavoRopeTubeMesher : public DavoRopeMesher
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoRopeTubeMesher, DavoRopeMesher, "Kits.Splines", "DavoRopeTubeMesher")
    static constexpr int32_t kMaxVertices = 65535;
    static constexpr const char* kNoTube = "Rope tube has no sides or too many vertices; mesh not rebuilt";

    MIREL_FIELD(MirelEngine::Matrix4x4, tm){};
    MIREL_FIELD(MirelEngine::Matrix4x4, wtm){};
    MIREL_FIELD(int32_t, sides) = 8;
    MIREL_FIELD(int32_t, segments) = 20;
    MIREL_FIELD(float, uvTwist) = 0.0f;
    MIREL_FIELD(float, uvScaleU) = 1.0f;
    MIREL_FIELD(float, uvScaleV) = 1.0f;
    MIREL_FIELD(int32_t, strands) = 1;
    MIREL_FIELD(float, strandOffset) = 0.0f;
    MIREL_FIELD(float, twist) = 0.0f;
    MIREL_FIELD(bool, cap) = true;
    MIREL_FIELD(float, strandRadius) = 0.0f;
    MIREL_FIELD(float, segmentsPerUnit) = 4.0f;
    MIREL_FIELD(float, twistPerUnit) = 0.0f;
    MIREL_FIELD(Ref<PointArray>, cross);

    DavoRopeTubeMesher();
    void BuildMesh(DavoRope& rope) override;
    void BuildCrossSection(float radius);
};

// Another object's mesh bent along the rope, one of its axes laid along the rope's length.
class DavoRopeDeformMesher : public DavoRopeMesher
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoRopeDeformMesher, DavoRopeMesher, "Kits.Splines", "DavoRopeDeformMesher")
    using MatrixArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Matrix4x4>;

    MIREL_FIELD(Ref<MirelEngine::GameObject>, sourceObject);
    MIREL_FIELD(int32_t, axis) = 0;
    MIREL_FIELD(MirelEngine::Vector3, scale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(bool, stretch) = true;
    MIREL_FIELD(Ref<PointArray>, sourceVerts);
    MIREL_FIELD(Ref<PointArray>, deformedVerts);
    MIREL_FIELD(MirelEngine::Vector3, boundsMin){};
    MIREL_FIELD(MirelEngine::Vector3, boundsSize){};
    MIREL_FIELD(MirelEngine::Matrix4x4, tm){};
    MIREL_FIELD(MirelEngine::Matrix4x4, mat){};
    MIREL_FIELD(MirelEngine::Vector3, tangent){};
    MIREL_FIELD(MirelEngine::Vector3, up){};
    MIREL_FIELD(MirelEngine::Vector3, right){};
    MIREL_FIELD(Ref<MatrixArray>, frames);
    MIREL_FIELD(int32_t, steps) = 10;
    // Per source vertex, the faces whose corner at its position has its normal.
    MIREL_FIELD(Ref<Mirel::ScriptRuntime::ManagedArray<Ref<IndexArray>>>, vertexFaces);
    MIREL_FIELD(Ref<IndexArray>, sourceTris);
    MIREL_FIELD(Ref<PointArray>, faceNormals);
    MIREL_FIELD(Ref<PointArray>, normals);

    DavoRopeDeformMesher();
    void BuildMesh(DavoRope& rope) override;
    void Init(DavoRope& rope);
    void BuildNormalInfo(const Ref<MirelEngine::Mesh>& source, bool force);
    // Face normals from the bent corners, summed per vertex; a vertex of no face points up.
    void BuildNormals(const Ref<MirelEngine::Mesh>& target, const Ref<PointArray>& vertices);
    Ref<IndexArray> FindFacesUsingVertex(MirelEngine::Vector3 position, MirelEngine::Vector3 normal) const;
};

} // namespace Kits::Splines
