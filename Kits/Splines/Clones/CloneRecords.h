#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The records the clone and scatter layers keep of their source meshes: one sub-mesh's source and
// output triangles, one source object of a rule-based sequence with its rule, and the cached mesh
// data of one piece (start, middle or end) of a clone layer. Plain script classes; main thread.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

class CloneSubMesh : public System::Object
{
    MIREL_CLASS(CloneSubMesh, System::Object, "Kits.Splines", "CloneSubMesh")
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;

    MIREL_FIELD(Ref<IndexArray>, sourceTriangles);
    // Every copy's triangles one after another, offset into the loft's vertices.
    MIREL_FIELD(Ref<IndexArray>, outputTriangles);
    MIREL_FIELD(int32_t, writePosition) = 0;
};

using CloneSubMeshList = System::Collections::Generic::List<Ref<CloneSubMesh>>;
using CloneMaterialArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::Material>>;
using CloneMaterialList = System::Collections::Generic::List<Ref<MirelEngine::Material>>;

// Rules of a source object in a rule-based sequence.
enum CloneRule : int32_t
{
    kRuleStart = 0,
    kRuleEnd = 1,
    kRuleWeightedRandom = 2,
    kRulePeriodic = 3,
    kRuleAtPosition = 4,
};

class CloneSource : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CloneSource, System::Object, "Kits.Splines", "CloneSource")
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using UVArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;
    static constexpr const char* kDefaultName = "Source";

    CloneSource()
    {
        name = System::String::New(kDefaultName);
        subMeshes = CloneSubMeshList::New();
    }

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, source);
    MIREL_FIELD(bool, enabled) = false;
    MIREL_FIELD(MirelEngine::Vector3, offset){};
    // Added to the layer's scale.
    MIREL_FIELD(MirelEngine::Vector3, scaleOffset){};
    // Fractions of the source's size along the layer's axis.
    MIREL_FIELD(float, gapBefore) = 0.0f;
    MIREL_FIELD(float, gapAfter) = 0.0f;
    MIREL_FIELD(Ref<CloneMaterialArray>, materials);
    MIREL_FIELD(MirelEngine::Bounds, bounds){};
    MIREL_FIELD(Ref<CloneSubMeshList>, subMeshes);
    MIREL_FIELD(Ref<PointArray>, vertices);
    MIREL_FIELD(Ref<UVArray>, uvs);
    MIREL_FIELD(Ref<IndexArray>, triangles);
    MIREL_FIELD(int32_t, useCount) = 0;
    MIREL_FIELD(float, cumulativeWeight) = 0.0f;
    MIREL_FIELD(int32_t, rule) = kRuleWeightedRandom;
    MIREL_FIELD(float, weight) = 1.0f;
    MIREL_FIELD(int32_t, period) = 1;
    MIREL_FIELD(float, position) = 0.5f;
    // Set once the at-position rule has placed the record on this pass along the path.
    MIREL_FIELD(bool, placed) = false;
    MIREL_FIELD(int32_t, triangleCount) = 0;
};

// The cached mesh of one piece of a clone layer, refreshed at every preparation.
class ClonePiece : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ClonePiece, System::Object, "Kits.Splines", "ClonePiece")
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using UVArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;

    ClonePiece() { subMeshes = CloneSubMeshList::New(); }

    MIREL_FIELD(MirelEngine::Bounds, bounds){};
    MIREL_FIELD(Ref<PointArray>, vertices);
    MIREL_FIELD(Ref<UVArray>, uvs);
    // The whole triangle list (mesh sources).
    MIREL_FIELD(Ref<IndexArray>, triangles);
    // The renderer's materials and a record per sub-mesh (object sources).
    MIREL_FIELD(Ref<CloneMaterialArray>, materials);
    MIREL_FIELD(Ref<CloneSubMeshList>, subMeshes);
    MIREL_FIELD(int32_t, triangleCount) = 0;

    // Mesh sources: the mesh's arrays; the bounds of a missing mesh stay as they were.
    void ReadMesh(const Ref<MirelEngine::Mesh>& mesh);
    // Object sources with a mesh filter: bounds, vertices and UVs, the renderer's materials
    // appended to `gathered` and a record per sub-mesh. A missing mesh, or a missing renderer
    // when `rendererRequired`, is the null-reference error; otherwise a source without a renderer
    // leaves no records and no materials. Without a filter the previous cache stays.
    void ReadObject(const Ref<MirelEngine::GameObject>& source, bool rendererRequired,
                    const Ref<CloneMaterialList>& gathered);
};

} // namespace Kits::Splines
