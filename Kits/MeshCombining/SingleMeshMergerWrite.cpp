// Writing the merger's buffers into the engine mesh, the output-target check, the visible
// triangle lists, and the resets and discards of the merged mesh.
#include "Kits/MeshCombining/Atlas/AtlasEditorServices.h"
#include "Kits/MeshCombining/EngineFeatureAdapter.h"
#include "Kits/MeshCombining/MergeBuffers.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "Kits/MeshCombining/SingleMeshMerger.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"

#include <string>
#include <vector>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
bool Alive(const Ref<ME::Object>& object) { return ME::IsAlive(object); }

std::string Flag(bool value) { return value ? "1" : "0"; }

// Needs at least one list when multiMaterial is false, since list 0 is then read without a check.
// With several materials, list i becomes submesh i, so the submesh count has to be set before the
// lists are assigned.
void WriteTriangleLists(const Ref<ME::Mesh>& mesh, const Ref<SingleMeshMerger::IndexLists>& lists, bool multiMaterial)
{
    if (multiMaterial)
    {
        mesh->set_subMeshCount(lists->GetLength());
        for (int32_t i = 0; i < lists->GetLength(); ++i)
            mesh->SetTriangles((*lists)[i], i);
    }
    else
        mesh->set_triangles((*lists)[0]);
}
} // namespace

// Derives each flag from the merger's own settings, so a full write asks just for the channels
// that are carried and does not run into the "not carried" errors of the overload below.
void SingleMeshMerger::WriteMesh(Ref<SecondaryUvGenerator> generator)
{
    WriteMesh(true, true, get_includeNormals(), get_includeTangents(), get_includeUvs(), get_includeColors(),
              get_includeExtraUvs(), UsesSecondaryUvs(), get_rendererKind() == MergeRendererKind::Skinned, generator);
}

// The order matters: the mesh is cleared first, positions go in before the triangles that index
// them, and the other per-vertex channels follow once the vertex count is set. Secondary uvs are
// generated after that, from a mesh that already has its geometry.
void SingleMeshMerger::WriteMesh(bool triangles, bool vertices, bool normals, bool tangents, bool uvs, bool colors,
                                 bool extraUvs, bool secondaryUvs, bool bones, Ref<SecondaryUvGenerator> generator)
{
    // The target check runs from level Basic upwards. A failed check ends the write before the
    // mesh is touched, and the caller gets no return value to tell.
    if (int32_t(m_ValidationLevel) >= int32_t(MergeValidationLevel::Basic) && !CheckOutputTarget())
        return;
    if (!Alive(Ref<ME::Object>(mergedMesh.Get())))
    {
        MergeLog::PlainError("The merger has no mesh to write");
        return;
    }
    if (LogsAt(MergeLogLevel::Trace))
        MergeLog::PlainLog("Writing triangles " + Flag(triangles) + " vertices " + Flag(vertices) + " normals " + Flag(normals) +
                           " tangents " + Flag(tangents) + " uvs " + Flag(uvs) + " colours " + Flag(colors) + " extra uvs " +
                           Flag(extraUvs) + " secondary uvs " + Flag(secondaryUvs) + " bones " + Flag(bones) + " into mesh " +
                           std::to_string(mergedMesh->EngineObjectGetInstanceID()));
    const bool anyOther = vertices || normals || tangents || uvs || colors || extraUvs || secondaryUvs || bones;
    // The second argument of ClearMesh is true only when triangles are the sole channel asked for,
    // the same case as in WriteVisibleTriangles. Without triangles the mesh is cleared only if its
    // vertex count differs from the buffer's, so rewriting positions at an unchanged count leaves
    // the existing triangles in place.
    if (triangles)
        EngineFeatureAdapter::ClearMesh(mergedMesh, !anyOther);
    else if (mergedMesh->get_vertexCount() != vertexBuffer->GetLength())
        EngineFeatureAdapter::ClearMesh(mergedMesh, false);
    if (vertices)
        mergedMesh->set_vertices(vertexBuffer);
    if (triangles)
        WriteTriangleLists(mergedMesh, VisibleTriangleLists(), get_atlasResult()->isMultiMaterial);
    // A channel that was asked for but is not carried is reported and passed over; the remaining
    // channels are still written.
    auto notCarried = [](const char* channel) {
        MergeLog::PlainError(std::string("The ") + channel + " are not carried by this merger; they were not written");
    };
    if (normals)
    {
        if (get_includeNormals())
            mergedMesh->set_normals(normalBuffer);
        else
            notCarried("normals");
    }
    if (tangents)
    {
        if (get_includeTangents())
            mergedMesh->set_tangents(tangentBuffer);
        else
            notCarried("tangents");
    }
    if (uvs)
    {
        if (get_includeUvs())
            mergedMesh->set_uv(uvBuffer);
        else
            notCarried("uvs");
    }
    if (colors)
    {
        if (get_includeColors())
            mergedMesh->set_colors(colorBuffer);
        else
            notCarried("colours");
    }
    if (extraUvs)
    {
        if (get_includeExtraUvs())
            EngineFeatureAdapter::WriteExtraUvs(mergedMesh, extraUvBuffer);
        else
            notCarried("extra uvs");
    }
    if (secondaryUvs)
    {
        if (UsesSecondaryUvs())
            mergedMesh->set_uv2(secondaryUvBuffer);
        else
            MergeLog::PlainError("The secondary uvs are not carried with lightmap handling " +
                                 std::to_string(int32_t(get_lightmapHandling())) + "; they were not written");
    }
    const bool skinned = get_rendererKind() == MergeRendererKind::Skinned;
    // Depends on the lightmap handling alone, not on the secondaryUvs flag. Skinned output never
    // reaches the generator, and plain output without one gets an error while the rest of the
    // write goes on.
    if (get_lightmapHandling() == LightmapHandling::GenerateSecondaryUvs)
    {
        if (skinned)
        {
            if (LogsAt(MergeLogLevel::Warning))
                MergeLog::PlainWarning("Secondary uvs are not generated for skinned output");
        }
        else if (!generator.IsNull())
        {
            generator->Invoke(mergedMesh);
            if (LogsAt(MergeLogLevel::Trace))
                MergeLog::PlainLog("Generated secondary uvs");
        }
        else
            MergeLog::PlainError("Secondary uvs are to be generated but no generator was given");
    }
    if (skinned)
    {
        Ref<ME::Renderer> output = get_outputRenderer();
        // A merger without vertices hides its renderer; the next write that has vertices shows it
        // again.
        output->set_enabled(vertexBuffer->GetLength() > 0);
        // Toggling the setting makes the engine refresh the renderer's bounds.
        Ref<ME::SkinnedMeshRenderer> skin = SR::RefCast<ME::SkinnedMeshRenderer>(output);
        const bool offscreen = skin->get_updateWhenOffscreen();
        skin->set_updateWhenOffscreen(true);
        skin->set_updateWhenOffscreen(offscreen);
    }
    if (bones)
    {
        mergedMesh->set_bindposes(bindPoseBuffer);
        mergedMesh->set_boneWeights(boneWeightBuffer);
    }
    // Bounds follow from the geometry, so a write of colours or uvs alone leaves them as they are.
    if (triangles || vertices)
        mergedMesh->RecalculateBounds();
}

// For a change of visibility only: positions and the filtered triangle lists are assigned again,
// and no other channel is.
void SingleMeshMerger::WriteVisibleTriangles()
{
    if (int32_t(m_ValidationLevel) >= int32_t(MergeValidationLevel::Basic) && !CheckOutputTarget())
        return;
    if (!Alive(Ref<ME::Object>(mergedMesh.Get())))
    {
        MergeLog::PlainError("The merger has no mesh to write");
        return;
    }
    EngineFeatureAdapter::ClearMesh(mergedMesh, true);
    mergedMesh->set_vertices(vertexBuffer);
    WriteTriangleLists(mergedMesh, VisibleTriangleLists(), get_atlasResult()->isMultiMaterial);
    if (LogsAt(MergeLogLevel::Trace))
        MergeLog::PlainLog("Wrote the visible triangles");
}

// Hidden objects lose their triangles but keep their vertices in the buffers. The indices of the
// visible ones therefore stay valid and are copied without renumbering.
Ref<SingleMeshMerger::IndexLists> SingleMeshMerger::VisibleTriangleLists()
{
    bool allVisible = true;
    for (const Ref<MergedObjectEntry>& entry : *entries)
        allVisible = allVisible && entry->visible;
    // This hands out the merger's own lists, not a copy, so callers must only read the result.
    if (allVisible)
        return triangleBuffers;
    const int32_t R = triangleBuffers->GetLength();
    Ref<IndexLists> lists = IndexLists::New(R);
    for (int32_t k = 0; k < R; ++k)
    {
        // One pass sizes the array and a second fills it. If three entries have 36, 12 and 24
        // indices in list k and the second is hidden, the array gets 60 elements, the first entry
        // is copied to 0 and the third to 36.
        int32_t count = 0;
        for (const Ref<MergedObjectEntry>& entry : *entries)
            if (entry->visible)
                count += (*entry->triangleCounts)[k];
        (*lists)[k] = IndexArray::New(count);
        int32_t cursor = 0;
        for (const Ref<MergedObjectEntry>& entry : *entries)
        {
            if (!entry->visible)
                continue;
            const int32_t length = (*entry->triangleCounts)[k];
            CopyRange((*triangleBuffers)[k], (*entry->triangleStarts)[k], (*lists)[k], cursor, length);
            cursor += length;
        }
    }
    return lists;
}

// Checks that the output hangs together: a living object, a living renderer on its direct child, a
// renderer type that fits the renderer kind, and the merged mesh shown on it. The first failure
// ends the check.
bool SingleMeshMerger::CheckOutputTarget()
{
    // The log level decides only whether the reason is printed; the check fails either way.
    const bool speak = int32_t(m_LogLevel) >= int32_t(MergeLogLevel::Error);
    auto refuse = [speak](const char* message) {
        if (speak)
            MergeLog::PlainError(message);
        return false;
    };
    Ref<ME::GameObject> output = m_OutputObject;
    Ref<ME::Renderer> renderer = m_OutputRenderer;
    if (!Alive(Ref<ME::Object>(output.Get())))
        return refuse("The merger has no output object");
    if (!Alive(Ref<ME::Object>(renderer.Get())))
        return refuse("The merger has no output renderer");
    if (renderer->get_transform()->get_parent().Get() != output->get_transform().Get())
        return refuse("The output renderer is not on a child of the output object");
    constexpr const char* kOtherMesh = "The output renderer does not show the merged mesh";
    if (m_RendererKind == MergeRendererKind::Skinned)
    {
        Ref<ME::SkinnedMeshRenderer> skin = SR::RefCast<ME::SkinnedMeshRenderer>(renderer);
        if (skin.IsNull())
            return refuse("Skinned output needs a skinned mesh renderer");
        if (skin->get_sharedMesh().Get() != mergedMesh.Get())
            return refuse(kOtherMesh);
        return true;
    }
    // The class must be exactly MeshRenderer, so a derived class is refused, whereas the skinned
    // branch relies on a cast.
    if (SR::RuntimeApiObjectGetClass(renderer.Get()) != ME::MeshRenderer::StaticClass())
        return refuse("Plain output needs a mesh renderer");
    Ref<ME::MeshFilter> filter = renderer->get_gameObject()->GetComponent<ME::MeshFilter>();
    // Compared by identity: a different mesh with equal content is refused as well.
    if (!Alive(Ref<ME::Object>(filter.Get())) || filter->get_sharedMesh().Get() != mergedMesh.Get())
        return refuse(kOtherMesh);
    return true;
}

// Uses empty arrays rather than null because other methods read GetLength without a null check.
// Entries, merged objects and the entry index are cleared together so that no lookup finds an
// object whose range is gone. The engine mesh itself is not touched.
void SingleMeshMerger::ResetBuffers()
{
    vertexBuffer = VertexArray::New(0);
    normalBuffer = VertexArray::New(0);
    tangentBuffer = Vector4Array::New(0);
    uvBuffer = Vector2Array::New(0);
    extraUvBuffer = Vector2Array::New(0);
    secondaryUvBuffer = Vector2Array::New(0);
    colorBuffer = ColorArray::New(0);
    boneBuffer = TransformArray::New(0);
    bindPoseBuffer = MatrixArray::New(0);
    boneWeightBuffer = BoneWeightArray::New(0);
    triangleBuffers = IndexLists::New(0);
    entries->Clear();
    mergedObjects->Clear();
    ClearEntryIndex();
    if (LogsAt(MergeLogLevel::Trace))
        MergeLog::ReportDebug(std::string("The merger's buffers were reset"));
}

// Reuses a living mesh, so a renderer that shows it keeps a valid reference.
void SingleMeshMerger::EmptyMergedMesh()
{
    if (Alive(Ref<ME::Object>(mergedMesh.Get())))
        EngineFeatureAdapter::ClearMesh(mergedMesh, false);
    else
        mergedMesh = SR::New<ME::Mesh>();
    ResetBuffers();
}

// Unlike EmptyMergedMesh, this replaces the mesh object. The renderer has to be pointed at the new
// mesh before the next validated write, since CheckOutputTarget compares by identity.
void SingleMeshMerger::DiscardMergedMesh()
{
    if (Alive(Ref<ME::Object>(mergedMesh.Get())))
    {
        if (LogsAt(MergeLogLevel::Debug))
            MergeLog::ReportDebug(std::string("The merged mesh is discarded"));
        MergeUtil::DestroyByMode(Ref<ME::Object>(mergedMesh.Get()));
    }
    mergedMesh = SR::New<ME::Mesh>();
    ResetBuffers();
}

// Same as DiscardMergedMesh, except that the editor services destroy the old mesh. The services
// must not be null while a living mesh is held.
void SingleMeshMerger::DiscardMergedMeshWith(Ref<AtlasEditorServices> services)
{
    if (Alive(Ref<ME::Object>(mergedMesh.Get())))
    {
        if (LogsAt(MergeLogLevel::Debug))
            MergeLog::ReportDebug(std::string("The merged mesh is discarded"));
        services->DestroyAsset(Ref<ME::Object>(mergedMesh.Get()));
    }
    mergedMesh = SR::New<ME::Mesh>();
    ResetBuffers();
}

} // namespace Kits::MeshCombining
