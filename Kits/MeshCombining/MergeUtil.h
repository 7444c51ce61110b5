#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Rect.h"

#include <cstdint>
#include <string>

// The combining kit's static toolbox: an object's renderer, mesh and materials, hiding and
// destroying, uv bounds, whether sub-meshes share vertices or triangles, and texture copies, fills
// and resamples. No state; errors and warnings go straight to the engine log. Main thread.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

// The uv bounds of a mesh or sub-mesh ((0, 0, 1, 1) while they stay in the unit square) and how
// its sub-meshes overlap.
struct MeshUvAnalysis
{
    MIREL_VALUE_TYPE(MeshUvAnalysis, "Kits.MeshCombining", "MeshUvAnalysis")
    MIREL_FIELD(MirelEngine::Rect, uvRect);
    MIREL_FIELD(bool, uvsOutsideUnitSquare);
    MIREL_FIELD(bool, submeshesShareVertices);
    MIREL_FIELD(bool, submeshesShareTriangles);
};

class MergeUtil : public System::Object
{
    MIREL_CLASS(MergeUtil, System::Object, "Kits.MeshCombining", "MergeUtil")
    using MaterialArray = MirelEngine::Material::MaterialArray;
    using ObjectArray = System::TypeArrayOf<MirelEngine::Object>;

    class SubmeshTriangle;

    static Ref<MirelEngine::Texture2D> DuplicateTexture(const Ref<MirelEngine::Texture2D>& source);
    // Every element of b is, by reference, an element of a.
    static bool ContainsEvery(const Ref<ObjectArray>& a, const Ref<ObjectArray>& b);
    // The renderer's shared materials, cut to the mesh's sub-mesh count (with a warning); null
    // with an error when the object has no renderer or no mesh.
    static Ref<MaterialArray> ResolveMaterials(const Ref<MirelEngine::GameObject>& object);
    static Ref<MirelEngine::Mesh> ResolveMesh(const Ref<MirelEngine::GameObject>& object);
    // The mesh renderer, else the skinned mesh renderer, else null (no log).
    static Ref<MirelEngine::Renderer> ResolveRenderer(const Ref<MirelEngine::GameObject>& object);
    static void HideRenderer(const Ref<MirelEngine::GameObject>& object);
    static bool UvsLeaveUnitSquare(const Ref<MirelEngine::Mesh>& mesh, MirelEngine::Rect& bounds);
    // The uv bounds of the whole mesh (negative sub-mesh) or of one sub-mesh's referenced vertices;
    // true when they leave the unit square.
    static bool MeasureUvRect(const Ref<MirelEngine::Mesh>& mesh, MirelEngine::Rect& bounds,
                              MeshUvAnalysis& analysis, int32_t submesh);
    static void PaintTexture(const Ref<MirelEngine::Texture2D>& texture, const MirelEngine::Color& colour);
    static Ref<MirelEngine::Texture2D> ResampleBilinear(const Ref<MirelEngine::Texture2D>& source, int32_t width,
                                                        int32_t height);
    static bool AllDistinct(const Ref<ObjectArray>& objects);
    // 2 when two sub-meshes hold the same triangle, 1 when they share a vertex, else 0.
    static int32_t ClassifySubmeshSharing(const Ref<MirelEngine::Mesh>& mesh, MeshUvAnalysis& analysis);
    static bool RendererWorldBounds(const Ref<MirelEngine::GameObject>& object, MirelEngine::Bounds& bounds);
    // The deferred destroy while playing, the immediate one otherwise.
    static void DestroyByMode(const Ref<MirelEngine::Object>& object);
    static bool IsSameTriangle(const Ref<SubmeshTriangle>& a, const Ref<SubmeshTriangle>& b);
    static bool SharesVertex(const Ref<SubmeshTriangle>& a, const Ref<SubmeshTriangle>& b);

    // The object's text form for log lines ("null" for none).
    static std::string NameOf(const Ref<MirelEngine::Object>& object);
};

// One triangle of a sub-mesh with its corners sorted, for the sharing test.
class MergeUtil::SubmeshTriangle final : public System::Object
{
    MIREL_NESTED_CLASS(SubmeshTriangle, System::Object, MergeUtil, "SubmeshTriangle")
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;
    MIREL_FIELD(int32_t, submeshIndex) = 0;
    MIREL_FIELD(Ref<IndexArray>, corners);
    // Corners from list[offset..offset + 2]; an offset past the list raises the index error.
    void Load(const Ref<IndexArray>& list, int32_t offset, int32_t submesh);
};

} // namespace Kits::MeshCombining
