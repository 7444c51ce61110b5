/*
 * Holds the settings of a merge and the interface through which it is run. A merger is configured
 * through virtual setters, and its settings are read back through virtual getters, so overriding a
 * getter can change a merge without touching the stored field; LogsAt and UsesSecondaryUvs work
 * that way too. Derived classes supply adding, removing, writing and discarding, while the two
 * static fits need no merger instance.
 */
#pragma once

#include "Kits/MeshCombining/AtlasResultAsset.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"

#include <cstdint>

// The abstract base of the kit's mesh mergers: every setting that decides what a merge makes, as
// overridable properties the baker components copy their inspector values into, the merge
// operations a concrete merger supplies, and two fits of a skinned output renderer's bounds.
// Plain script object; main thread.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

// Each enum here is spelled out twice, as enumerators and as the name and value pairs of
// MIREL_ENUM_VALUES, so a new enumerator needs an entry in both.
enum class MergeValidationLevel : int32_t
{
    Off = 0,
    Basic = 1,
    Thorough = 2,
};
MIREL_ENUM(MergeValidationLevel, "Kits.MeshCombining", "MergeValidationLevel")
MIREL_ENUM_VALUES(MergeValidationLevel, {"Off", MergeValidationLevel::Off}, {"Basic", MergeValidationLevel::Basic},
                  {"Thorough", MergeValidationLevel::Thorough})

enum class MergeRendererKind : int32_t
{
    // SingleMeshMerger places the source vertices in world space as it merges them.
    Plain = 0,
    // Source vertices stay in their mesh's own space, and bone weights, bind poses and bones are
    // carried along.
    Skinned = 1,
};
MIREL_ENUM(MergeRendererKind, "Kits.MeshCombining", "MergeRendererKind")
MIREL_ENUM_VALUES(MergeRendererKind, {"Plain", MergeRendererKind::Plain}, {"Skinned", MergeRendererKind::Skinned})

enum class MergeOutputMode : int32_t
{
    SceneObject = 0,
    // SingleMeshMerger's pass then skips its test for a skinned output renderer.
    MeshOnly = 1,
};
MIREL_ENUM(MergeOutputMode, "Kits.MeshCombining", "MergeOutputMode")
MIREL_ENUM_VALUES(MergeOutputMode, {"SceneObject", MergeOutputMode::SceneObject}, {"MeshOnly", MergeOutputMode::MeshOnly})

enum class LightmapHandling : int32_t
{
    // Secondary uvs are carried over, and the result reports the lightmap index taken from the
    // sources.
    KeepExisting = 0,
    // No secondary uvs are carried, and SingleMeshMerger reports lightmap index -1.
    Ignore = 1,
    // Secondary uvs are carried over, but the result's lightmap index is -1.
    CopySecondaryUvs = 2,
    // The sources' secondary uvs are not carried, yet the result still reports their lightmap
    // index.
    GenerateSecondaryUvs = 3,
};
MIREL_ENUM(LightmapHandling, "Kits.MeshCombining", "LightmapHandling")
MIREL_ENUM_VALUES(LightmapHandling, {"KeepExisting", LightmapHandling::KeepExisting}, {"Ignore", LightmapHandling::Ignore},
                  {"CopySecondaryUvs", LightmapHandling::CopySecondaryUvs},
                  {"GenerateSecondaryUvs", LightmapHandling::GenerateSecondaryUvs})

class AtlasEditorServices;

class MeshMergerBase : public System::Object
{
    MIREL_CLASS(MeshMergerBase, System::Object, "Kits.MeshCombining", "MeshMergerBase")
    using GameObjectArray = System::TypeArrayOf<MirelEngine::GameObject>;
    using GameObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;
    using IdArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;
    using TransformArray = System::TypeArrayOf<MirelEngine::Transform>;
    // Lays out new secondary uvs of the merged mesh when it is written.
    using SecondaryUvGenerator = Mirel::ScriptRuntime::Delegate<void(Ref<MirelEngine::Mesh>)>;

    MIREL_FIELD_F(MergeLogLevel, m_LogLevel, Mirel::ScriptRuntime::kFieldPrivate) = MergeLogLevel::Info;
    MIREL_FIELD_F(MergeValidationLevel, m_ValidationLevel, Mirel::ScriptRuntime::kFieldPrivate) =
        MergeValidationLevel::Thorough;
    MIREL_FIELD(Ref<System::String>, displayName);
    // Stored as given; SingleMeshMerger checks its contents at the start of each pass rather than
    // on assignment.
    MIREL_FIELD_F(Ref<AtlasResultAsset>, m_AtlasResult, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::GameObject>, m_OutputObject, Mirel::ScriptRuntime::kFieldPrivate);
    // Tied to the current output object: SingleMeshMerger clears it when that object changes.
    MIREL_FIELD_F(Ref<MirelEngine::Renderer>, m_OutputRenderer, Mirel::ScriptRuntime::kFieldPrivate);
    // SingleMeshMerger stores bone weights only in passes run as Skinned, so changing this to
    // Skinned after a plain merge means merging the objects again.
    MIREL_FIELD_F(MergeRendererKind, m_RendererKind, Mirel::ScriptRuntime::kFieldPrivate) = MergeRendererKind::Plain;
    MIREL_FIELD_F(MergeOutputMode, m_OutputMode, Mirel::ScriptRuntime::kFieldPrivate) = MergeOutputMode::SceneObject;
    MIREL_FIELD_F(LightmapHandling, m_LightmapHandling, Mirel::ScriptRuntime::kFieldPrivate) = LightmapHandling::Ignore;
    // In SingleMeshMerger this flag and the four below record which channels the buffers hold. A
    // channel may be switched off between passes, but switched on only while nothing is merged.
    MIREL_FIELD_F(bool, m_IncludeNormals, Mirel::ScriptRuntime::kFieldPrivate) = true;
    MIREL_FIELD_F(bool, m_IncludeTangents, Mirel::ScriptRuntime::kFieldPrivate) = true;
    // Colours start switched off, as do the extra uvs, so a merge that needs them must ask before
    // its first object is added.
    MIREL_FIELD_F(bool, m_IncludeColors, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, m_IncludeUvs, Mirel::ScriptRuntime::kFieldPrivate) = true;
    MIREL_FIELD_F(bool, m_IncludeExtraUvs, Mirel::ScriptRuntime::kFieldPrivate) = false;

    virtual MergeLogLevel get_logLevel() { return m_LogLevel; }
    virtual void set_logLevel(MergeLogLevel value) { m_LogLevel = value; }
    virtual MergeValidationLevel get_validationLevel() { return m_ValidationLevel; }
    virtual void set_validationLevel(MergeValidationLevel value) { m_ValidationLevel = value; }
    virtual Ref<AtlasResultAsset> get_atlasResult() { return m_AtlasResult; }
    virtual void set_atlasResult(Ref<AtlasResultAsset> value) { m_AtlasResult = value; }
    virtual Ref<MirelEngine::GameObject> get_outputObject() { return m_OutputObject; }
    virtual void set_outputObject(Ref<MirelEngine::GameObject> value) { m_OutputObject = value; }
    virtual Ref<MirelEngine::Renderer> get_outputRenderer() { return m_OutputRenderer; }
    // Replacing a set renderer with another one is warned about (always).
    virtual void set_outputRenderer(Ref<MirelEngine::Renderer> value);
    virtual MergeRendererKind get_rendererKind() { return m_RendererKind; }
    virtual void set_rendererKind(MergeRendererKind value) { m_RendererKind = value; }
    virtual MergeOutputMode get_outputMode() { return m_OutputMode; }
    virtual void set_outputMode(MergeOutputMode value) { m_OutputMode = value; }
    virtual LightmapHandling get_lightmapHandling() { return m_LightmapHandling; }
    virtual void set_lightmapHandling(LightmapHandling value) { m_LightmapHandling = value; }
    virtual bool get_includeNormals() { return m_IncludeNormals; }
    virtual void set_includeNormals(bool value) { m_IncludeNormals = value; }
    virtual bool get_includeTangents() { return m_IncludeTangents; }
    virtual void set_includeTangents(bool value) { m_IncludeTangents = value; }
    virtual bool get_includeColors() { return m_IncludeColors; }
    virtual void set_includeColors(bool value) { m_IncludeColors = value; }
    virtual bool get_includeUvs() { return m_IncludeUvs; }
    virtual void set_includeUvs(bool value) { m_IncludeUvs = value; }
    virtual bool get_includeExtraUvs() { return m_IncludeExtraUvs; }
    virtual void set_includeExtraUvs(bool value) { m_IncludeExtraUvs = value; }
    // Secondary uvs are carried while lightmaps are kept or the uvs are copied.
    virtual bool UsesSecondaryUvs();

    // The merge operations a concrete merger supplies.
    virtual int32_t ResultLightmapIndex() = 0;
    virtual void ResetBuffers() = 0;
    // An empty generator is an accepted argument: the overload without parameters passes one.
    virtual void WriteMesh(Ref<SecondaryUvGenerator> generator) = 0;
    virtual void WriteMesh(bool triangles, bool vertices, bool normals, bool tangents, bool uvs, bool colors,
                           bool extraUvs, bool secondaryUvs, bool bones, Ref<SecondaryUvGenerator> generator) = 0;
    // The flags come in another order than in WriteMesh: here the extra and secondary uvs precede
    // the colours, there the colours come first. As they are all bool, a swapped argument still
    // compiles.
    virtual void RefreshObjects(Ref<GameObjectArray> objects, bool recalculateBounds, bool vertices, bool normals,
                                bool tangents, bool uvs, bool extraUvs, bool secondaryUvs, bool colors, bool skinning) = 0;
    virtual bool AddAndRemove(Ref<GameObjectArray> add, Ref<GameObjectArray> remove, bool hideSources) = 0;
    // Removes by instance id, so the caller needs no reference to the objects that go.
    virtual bool AddAndRemoveByIds(Ref<GameObjectArray> add, Ref<IdArray> removeIds, bool hideSources) = 0;
    virtual bool ContainsObject(Ref<MirelEngine::GameObject> object) = 0;
    virtual void RefitSkinnedBounds() = 0;
    virtual void RefitSkinnedBoundsToBones() = 0;
    virtual void RefitSkinnedBoundsToObjects() = 0;
    // SingleMeshMerger answers -1 for an id it does not hold, so 0 still means a merged object
    // without vertices.
    virtual int32_t VertexCountOf(int32_t instanceId) = 0;
    virtual void EmptyMergedMesh() = 0;
    virtual void DiscardMergedMesh() = 0;
    virtual void DiscardMergedMeshWith(Ref<AtlasEditorServices> services) = 0;

    // Everything the merger carries, without a secondary uv generator.
    void WriteMesh() { WriteMesh(Ref<SecondaryUvGenerator>()); }

    // The renderer's local bounds around the bones' world positions, in its local axes.
    static void FitSkinnedBoundsToBones(const Ref<TransformArray>& bones, const Ref<MirelEngine::SkinnedMeshRenderer>& renderer);
    // The world bounds of the objects' renderers, assigned as they are; the first object without
    // usable bounds stops the fit with one error and the renderer unchanged.
    static void FitSkinnedBoundsToObjects(const Ref<GameObjectList>& objects,
                                          const Ref<MirelEngine::SkinnedMeshRenderer>& renderer);

protected:
    // Goes through the virtual getter, so an overriding merger's own level decides. A higher
    // setting lets more through, and a message at exactly the set level passes.
    bool LogsAt(MergeLogLevel level) { return int32_t(get_logLevel()) >= int32_t(level); }
};

} // namespace Kits::MeshCombining
