// The merger's channel readers and per-object transfers: every reader returns one value per vertex
// of the source, synthesising a missing channel; the transfers write one source into the buffers
// at the range the caller sized.
#include "Kits/MeshCombining/EngineFeatureAdapter.h"
#include "Kits/MeshCombining/MergeBuffers.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "Kits/MeshCombining/SingleMeshMerger.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"

#include <algorithm>
#include <string>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// The upcast to Object goes through the raw pointer, as NameOf takes an Object reference and a
// Mesh reference is a separate type.
std::string Name(const Ref<ME::Mesh>& mesh) { return MergeUtil::NameOf(Ref<ME::Object>(mesh.Get())); }

// Compares the runtime class itself, so a class derived from MeshRenderer does not match, and a
// null renderer gives false. The bone readers use this to pick out plain sources that move rigidly
// with their object.
bool IsExactlyMeshRenderer(const Ref<ME::Renderer>& renderer)
{
    return !renderer.IsNull() && SR::RuntimeApiObjectGetClass(renderer.Get()) == ME::MeshRenderer::StaticClass();
}

// The comparison is exact, with no tolerance: a rectangle of width 0.999 counts as part of an
// atlas and makes CopyUvsIntoAtlas remap.
bool IsUnitRect(const ME::Rect& r)
{
    return r.RectGetX() == 0.0f && r.RectGetY() == 0.0f && r.RectGetWidth() == 1.0f && r.RectGetHeight() == 1.0f;
}
} // namespace

// Returns the mesh's own normals when it has some. Otherwise the engine computes them on a
// temporary instance, so the result still has one normal per vertex of the source.
Ref<SingleMeshMerger::VertexArray> SingleMeshMerger::ReadNormals(const Ref<ME::Mesh>& mesh)
{
    Ref<VertexArray> normals = mesh->get_normals();
    if (normals->GetLength() > 0)
        return normals;
    if (LogsAt(MergeLogLevel::Debug))
        MergeLog::ReportDebug("The mesh " + Name(mesh) + " has no normals");
    if (LogsAt(MergeLogLevel::Warning))
        MergeLog::PlainWarning("The mesh " + Name(mesh) + " has no normals; they are recalculated on a copy");
    // The source mesh is never changed: a temporary copy recalculates them.
    Ref<ME::Mesh> copy = ME::Object::Instantiate(mesh);
    copy->RecalculateNormals();
    Ref<VertexArray> computed = copy->get_normals();
    // The copy goes after its normals have been read out. Without this step each read of a mesh
    // that has no normals would leave one more mesh object behind.
    MergeUtil::DestroyByMode(Ref<ME::Object>(copy.Get()));
    return computed;
}

// Missing tangents are derived from positions, uvs and normals. The uvs and normals come from this
// class's own readers, so a mesh lacking those too still supplies arrays of full length for
// ComputeTangents to index.
Ref<SingleMeshMerger::Vector4Array> SingleMeshMerger::ReadTangents(const Ref<ME::Mesh>& mesh)
{
    Ref<Vector4Array> tangents = mesh->get_tangents();
    if (tangents->GetLength() > 0)
        return tangents;
    if (LogsAt(MergeLogLevel::Debug))
        MergeLog::ReportDebug("The mesh " + Name(mesh) + " has no tangents");
    if (LogsAt(MergeLogLevel::Warning))
        MergeLog::PlainWarning("The mesh " + Name(mesh) + " has no tangents; they are computed");
    Ref<VertexArray> vertices = mesh->get_vertices();
    Ref<Vector2Array> uvs = ReadUvs(mesh);
    Ref<VertexArray> normals = ReadNormals(mesh);
    Ref<Vector4Array> computed = Vector4Array::New(mesh->get_vertexCount());
    const int32_t submeshes = mesh->get_subMeshCount();
    // The triangles are kept per sub-mesh, but their indices all refer to the one vertex array, so
    // ComputeTangents can accumulate across the lists.
    Ref<IndexLists> lists = IndexLists::New(submeshes);
    for (int32_t s = 0; s < submeshes; ++s)
        (*lists)[s] = mesh->GetTriangles(s);
    ComputeTangents(lists, vertices, uvs, normals, computed);
    return computed;
}

// Works in two passes: the first adds each triangle's uv directions to its three corners, the
// second turns the sums into one unit tangent per vertex. The arrays must be as long as vertices,
// and each index list must hold whole triples, since three entries are read per step.
void SingleMeshMerger::ComputeTangents(const Ref<IndexLists>& triangles, const Ref<VertexArray>& vertices,
                                       const Ref<Vector2Array>& uvs, const Ref<VertexArray>& normals,
                                       const Ref<Vector4Array>& tangents)
{
    const int32_t count = vertices->GetLength();
    Ref<VertexArray> sDir = VertexArray::New(count);
    Ref<VertexArray> tDir = VertexArray::New(count);
    for (const Ref<IndexArray>& list : *triangles)
        for (int32_t k = 0; 3 * k < list->GetLength(); ++k)
        {
            const int32_t i1 = (*list)[3 * k];
            const int32_t i2 = (*list)[3 * k + 1];
            const int32_t i3 = (*list)[3 * k + 2];
            const ME::Vector3 p1 = (*vertices)[i1], p2 = (*vertices)[i2], p3 = (*vertices)[i3];
            const ME::Vector2 w1 = (*uvs)[i1], w2 = (*uvs)[i2], w3 = (*uvs)[i3];
            const float x1 = p2.x - p1.x, x2 = p3.x - p1.x;
            const float y1 = p2.y - p1.y, y2 = p3.y - p1.y;
            const float z1 = p2.z - p1.z, z2 = p3.z - p1.z;
            const float s1 = w2.x - w1.x, s2 = w3.x - w1.x;
            const float t1 = w2.y - w1.y, t2 = w3.y - w1.y;
            // This is twice the signed area of the triangle in uv space. It is the divisor below,
            // so zero has to be caught first.
            const float d = s1 * t2 - s2 * t1;
            if (d == 0.0f)
            {
                // No uv gradient to follow: the tangents keep what they hold.
                MergeLog::PlainError("A triangle has no uv area, so tangents cannot be computed");
                return;
            }
            const float r = 1.0f / d;
            // s is the direction in which uv x grows and u the one in which uv y grows. With
            // positions (0,0,0), (2,0,0), (0,2,0) and uvs (0,0), (1,0), (0,1), d is 1, s is
            // (2,0,0) and u is (0,2,0).
            const ME::Vector3 s{(t2 * x1 - t1 * x2) * r, (t2 * y1 - t1 * y2) * r, (t2 * z1 - t1 * z2) * r};
            const ME::Vector3 u{(s1 * x2 - s2 * x1) * r, (s1 * y2 - s2 * y1) * r, (s1 * z2 - s2 * z1) * r};
            // Corners sum the unnormalised directions of all triangles that use them, so a shared
            // vertex ends up with a blend of its neighbours.
            for (int32_t i : {i1, i2, i3})
            {
                (*sDir)[i] = (*sDir)[i] + s;
                (*tDir)[i] = (*tDir)[i] + u;
            }
        }
    for (int32_t a = 0; a < count; ++a)
    {
        const ME::Vector3 n = (*normals)[a];
        const ME::Vector3 s = (*sDir)[a];
        // Removes the part of s that lies along the normal and then normalises, which leaves the
        // tangent perpendicular to n. This relies on n having unit length.
        const ME::Vector3 xyz = ME::Vector3NormalizeStatic(s - n * ME::Vector3Dot(n, s));
        // w records handedness: -1 where the summed uv y direction runs against cross(n, s),
        // otherwise 1. In the triangle above with n = (0,0,1), the cross product is (0,2,0), its
        // dot with (0,2,0) is 4, and w is 1.
        const float w = ME::Vector3Dot(ME::Vector3Cross(n, s), (*tDir)[a]) < 0.0f ? -1.0f : 1.0f;
        (*tangents)[a] = ME::Vector4{xyz.x, xyz.y, xyz.z, w};
    }
}

// A mesh without uvs gets fallbackUv at each vertex, so all its vertices sample the same texel
// before any atlas remap.
Ref<SingleMeshMerger::Vector2Array> SingleMeshMerger::ReadUvs(const Ref<ME::Mesh>& mesh)
{
    Ref<Vector2Array> uvs = mesh->get_uv();
    if (uvs->GetLength() > 0)
        return uvs;
    if (LogsAt(MergeLogLevel::Debug))
        MergeLog::ReportDebug("The mesh " + Name(mesh) + " has no uvs");
    if (LogsAt(MergeLogLevel::Warning))
        MergeLog::PlainWarning("The mesh " + Name(mesh) + " has no uvs; the fallback uv is used");
    Ref<Vector2Array> filled = Vector2Array::New(mesh->get_vertexCount());
    std::fill(filled->begin(), filled->end(), fallbackUv);
    return filled;
}

// Works like ReadUvs on the second channel and shares its fallbackUv. The warning names the
// lightmap handling as its enum number, because that setting decides what the channel is used for.
Ref<SingleMeshMerger::Vector2Array> SingleMeshMerger::ReadSecondaryUvs(const Ref<ME::Mesh>& mesh)
{
    Ref<Vector2Array> uvs = mesh->get_uv2();
    if (uvs->GetLength() > 0)
        return uvs;
    if (LogsAt(MergeLogLevel::Debug))
        MergeLog::ReportDebug("The mesh " + Name(mesh) + " has no secondary uvs");
    if (LogsAt(MergeLogLevel::Warning))
        MergeLog::PlainWarning("The mesh " + Name(mesh) + " has no secondary uvs for lightmap handling " +
                               std::to_string(int32_t(get_lightmapHandling())) + "; the fallback uv is used");
    Ref<Vector2Array> filled = Vector2Array::New(mesh->get_vertexCount());
    std::fill(filled->begin(), filled->end(), fallbackUv);
    return filled;
}

Ref<SingleMeshMerger::ColorArray> SingleMeshMerger::ReadColors(const Ref<ME::Mesh>& mesh)
{
    Ref<ColorArray> colors = mesh->get_colors();
    if (colors->GetLength() > 0)
        return colors;
    if (LogsAt(MergeLogLevel::Debug))
        MergeLog::ReportDebug("The mesh " + Name(mesh) + " has no colours");
    // The warning depends on includeColors, since missing colours matter to the user when the
    // channel is wanted. The white array is returned either way.
    if (get_includeColors() && LogsAt(MergeLogLevel::Warning))
        MergeLog::PlainWarning("The mesh " + Name(mesh) + " has no colours; white is used");
    Ref<ColorArray> filled = ColorArray::New(mesh->get_vertexCount());
    std::fill(filled->begin(), filled->end(), ME::Color{1.0f, 1.0f, 1.0f, 1.0f});
    return filled;
}

Ref<MeshMergerBase::TransformArray> SingleMeshMerger::ReadBones(const Ref<ME::Renderer>& renderer)
{
    return EngineFeatureAdapter::BonesOf(renderer);
}

// The bind poses must line up index by index with the bones from ReadBones, because
// TransferSkinning copies both to the same starting bone. A renderer of any other kind logs an
// error and yields null.
Ref<SingleMeshMerger::MatrixArray> SingleMeshMerger::ReadBindPoses(const Ref<ME::Renderer>& renderer)
{
    if (Ref<ME::SkinnedMeshRenderer> skinned = SR::RefCast<ME::SkinnedMeshRenderer>(renderer); !skinned.IsNull())
        return skinned->get_sharedMesh()->get_bindposes();
    if (IsExactlyMeshRenderer(renderer))
    {
        // A plain mesh renderer counts as a single bone. The identity pose leaves its vertices in
        // the object's own space, so they follow that bone rigidly.
        Ref<MatrixArray> own = MatrixArray::New(1);
        (*own)[0] = ME::Matrix4x4GetIdentity();
        return own;
    }
    MergeLog::PlainError("Bind poses can be read only from a mesh renderer or a skinned mesh renderer");
    return nullptr;
}

// vertexCount is used just for the plain mesh renderer, whose weights are made here; a skinned
// source returns the weights of its shared mesh.
Ref<SingleMeshMerger::BoneWeightArray> SingleMeshMerger::ReadBoneWeights(const Ref<ME::Renderer>& renderer, int32_t vertexCount)
{
    if (Ref<ME::SkinnedMeshRenderer> skinned = SR::RefCast<ME::SkinnedMeshRenderer>(renderer); !skinned.IsNull())
        return skinned->get_sharedMesh()->get_boneWeights();
    if (IsExactlyMeshRenderer(renderer))
    {
        Ref<BoneWeightArray> weights = BoneWeightArray::New(vertexCount);
        // Full weight on the first influence ties each vertex to the object's one bone. The index
        // is not set here; TransferSkinning shifts it to the bone's place in the merged list.
        for (ME::BoneWeight& w : *weights)
            w.m_Weight0 = 1.0f;
        return weights;
    }
    MergeLog::PlainError("Bone weights can be read only from a mesh renderer or a skinned mesh renderer");
    return nullptr;
}

// Gives 0 for any source when the output is not skinned, even if the source itself is. For a
// skinned output the count has to agree with the bind poses that TransferSkinning copies and
// returns.
int32_t SingleMeshMerger::CountBones(const Ref<ME::Renderer>& renderer)
{
    if (get_rendererKind() != MergeRendererKind::Skinned)
        return 0;
    if (Ref<ME::SkinnedMeshRenderer> skinned = SR::RefCast<ME::SkinnedMeshRenderer>(renderer); !skinned.IsNull())
        return skinned->get_bones()->GetLength();
    if (IsExactlyMeshRenderer(renderer))
        return 1;
    MergeLog::PlainError("Only mesh renderers and skinned mesh renderers bring bones into a merge");
    return 0;
}

// Tests the sign of the determinant of the upper 3x3 part. Normalising the rows keeps very small
// or large scales from distorting the product. Scale (-1,1,1) gives -1 and true; (-1,-1,1) gives 1
// and false, as two flips cancel out.
bool SingleMeshMerger::IsMirrored(const ME::Matrix4x4& m)
{
    const ME::Vector3 r0 = ME::Vector3NormalizeStatic(ME::Vector3{m.m00, m.m01, m.m02});
    const ME::Vector3 r1 = ME::Vector3NormalizeStatic(ME::Vector3{m.m10, m.m11, m.m12});
    const ME::Vector3 r2 = ME::Vector3NormalizeStatic(ME::Vector3{m.m20, m.m21, m.m22});
    return ME::Vector3Dot(ME::Vector3Cross(r0, r1), r2) < 0.0f;
}

// Writes the source's uvs at firstVertex, moved into its atlas rectangles where needed. With baked
// out-of-range uvs they are first brought from the source rectangle to the 0 to 1 range. The
// entry's rectangle arrays are indexed by sub-mesh and must cover all of targetSubmeshes.
void SingleMeshMerger::CopyUvsIntoAtlas(const Ref<MergedObjectEntry>& entry, const Ref<ME::Mesh>& mesh, int32_t firstVertex)
{
    Ref<Vector2Array> uvs = ReadUvs(mesh);
    Ref<AtlasResultAsset> atlas = get_atlasResult();
    const bool outOfRange = atlas->bakedOutOfRangeUvs;
    bool remap = outOfRange;
    // One rectangle that is not the whole texture is enough to remap. If out-of-range uvs were
    // baked, the rectangles need no look, because the source rectangle must be undone anyway.
    if (!remap && !atlas->bakedMaterialRects.IsNull())
        for (const ME::Rect& rect : *atlas->bakedMaterialRects)
            if (!IsUnitRect(rect))
            {
                remap = true;
                break;
            }
    if (!remap)
    {
        if (LogsAt(MergeLogLevel::Debug))
            MergeLog::PlainLog("Every atlas rectangle is the whole texture; the uvs of " + entry->LabelText() + " are copied as they are");
    }
    else
    {
        // Each vertex goes into the rectangle of the first sub-mesh that reaches it.
        Ref<IndexArray> visitedBy = IndexArray::New(uvs->GetLength());
        // -1 marks a vertex no sub-mesh has reached yet. The mark also keeps the transform to once
        // per vertex; a vertex used by six triangles would otherwise be scaled six times.
        std::fill(visitedBy->begin(), visitedBy->end(), -1);
        bool sharedAcrossSubmeshes = false;
        for (int32_t j = 0; j < entry->targetSubmeshes->GetLength(); ++j)
        {
            // Triangles held on the entry take precedence over the mesh's own lists.
            Ref<IndexArray> triangles = entry->pendingTriangles.IsNull() ? mesh->GetTriangles(j) : (*entry->pendingTriangles)[j];
            const ME::Rect atlasRect = (*entry->materialRects)[j];
            const ME::Rect sourceRect = outOfRange ? (*entry->sourceUvRects)[j] : ME::Rect{};
            for (int32_t v : *triangles)
            {
                if ((*visitedBy)[v] == -1)
                {
                    (*visitedBy)[v] = j;
                    ME::Vector2& u = (*uvs)[v];
                    if (outOfRange)
                    {
                        // Computes (u - x) / width, so the source rectangle needs a width and
                        // height other than zero. With source x 1 and width 2, u = 1.5 becomes
                        // 0.25; an atlas rectangle at x 0.5 with width 0.5 then places it at
                        // 0.625.
                        u.x = u.x / sourceRect.RectGetWidth() - sourceRect.RectGetX() / sourceRect.RectGetWidth();
                        u.y = u.y / sourceRect.RectGetHeight() - sourceRect.RectGetY() / sourceRect.RectGetHeight();
                    }
                    u.x = atlasRect.RectGetX() + u.x * atlasRect.RectGetWidth();
                    u.y = atlasRect.RectGetY() + u.y * atlasRect.RectGetHeight();
                }
                // After the block above, the mark differs from j exactly when an earlier sub-mesh
                // claimed this vertex.
                if ((*visitedBy)[v] != j)
                    sharedAcrossSubmeshes = true;
            }
            if (sharedAcrossSubmeshes && LogsAt(MergeLogLevel::Warning))
                MergeLog::PlainWarning(entry->LabelText() + " shares vertices between sub-meshes; they keep the first one's rectangle");
        }
    }
    CopyAll(uvs, uvBuffer, firstVertex);
    if (LogsAt(MergeLogLevel::Trace))
        MergeLog::PlainLog("Copied " + std::to_string(uvs->GetLength()) + " uvs");
}

void SingleMeshMerger::TransferSecondaryUvs(const Ref<MergedObjectEntry>& entry, const Ref<ME::Mesh>& mesh, int32_t firstVertex)
{
    Ref<Vector2Array> uv2 = ReadSecondaryUvs(mesh);
    if (get_lightmapHandling() == LightmapHandling::KeepExisting)
    {
        // x and y are the scale, z and w the offset. With (0.5, 0.25, 0.1, 0.2), the uv (1,1)
        // becomes (0.6, 0.45), which keeps the object on its existing patch of the lightmap.
        const ME::Vector4 so = entry->lightmapScaleOffset;
        for (ME::Vector2& u : *uv2)
            u = ME::Vector2{so.z + so.x * u.x, so.w + so.y * u.y};
    }
    if (LogsAt(MergeLogLevel::Trace))
        MergeLog::PlainLog("Copied " + std::to_string(uv2->GetLength()) + " secondary uvs");
    CopyAll(uv2, secondaryUvBuffer, firstVertex);
}

// Copies bones, bind poses and weights of one source and returns its number of bind poses. The
// object must carry a skinned renderer or an exact mesh renderer: the readers return null for
// others, and their results are used here unchecked.
int32_t SingleMeshMerger::TransferSkinning(const Ref<ME::GameObject>& object, const Ref<MergedObjectEntry>& entry,
                                           int32_t firstVertex, int32_t firstBone)
{
    Ref<ME::Renderer> renderer = MergeUtil::ResolveRenderer(object);
    CopyAll(ReadBones(renderer), boneBuffer, firstBone);
    Ref<MatrixArray> bindPoses = ReadBindPoses(renderer);
    CopyAll(bindPoses, bindPoseBuffer, firstBone);
    Ref<BoneWeightArray> weights = ReadBoneWeights(renderer, entry->vertexCount);
    for (ME::BoneWeight& w : *weights)
    {
        // Source indices count from the object's own first bone, so all four move by firstBone:
        // with firstBone 12, index 3 becomes 15. This has to happen before the weights are copied
        // to the merged buffer.
        w.m_BoneIndex0 += firstBone;
        w.m_BoneIndex1 += firstBone;
        w.m_BoneIndex2 += firstBone;
        w.m_BoneIndex3 += firstBone;
    }
    CopyAll(weights, boneWeightBuffer, firstVertex);
    if (LogsAt(MergeLogLevel::Trace))
        MergeLog::PlainLog("Copied " + std::to_string(weights->GetLength()) + " bone weights");
    // Remembered on the entry so that the object's bone range can be found again later.
    entry->firstBone = firstBone;
    return bindPoses->GetLength();
}

} // namespace Kits::MeshCombining
