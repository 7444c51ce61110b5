/*
 * Splits the engine-dependent calls into an interface, its implementation and a static front. A
 * caller uses the front, which fetches the shared implementation through Functions() and passes
 * the arguments on unchanged. A new operation therefore needs a declaration in the interface, a
 * body in the implementation and a forward in the front, with matching signatures. Bodies that are
 * a single engine call stand here; those with fallbacks or log lines are in the source file.
 */
#pragma once

#include "Kits/MeshCombining/MergeLog.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector4.h"

// The one door through which the combining kit reaches engine calls that differ between engine
// versions (activation, the extra uv channel, lightmap offsets, bones): a static adapter that
// forwards to one implementation made on first use and kept. Main thread; the lazy creation is
// not guarded.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

// Every operation is pure virtual, so a class that leaves one out cannot be instantiated. The
// array aliases are reused by the implementation and the static front, which keeps the three sets
// of signatures in step.
class IEngineFeatureFunctions
{
    MIREL_INTERFACE(IEngineFeatureFunctions, "Kits.MeshCombining", "IEngineFeatureFunctions")
    using Vector2Array = MirelEngine::Mesh::Vector2Array;
    using TransformArray = System::TypeArrayOf<MirelEngine::Transform>;
    using ObjectArray = System::TypeArrayOf<MirelEngine::Object>;

    virtual Ref<System::String> VersionText() = 0;
    virtual int32_t MajorVersion() = 0;
    virtual int32_t MinorVersion() = 0;
    virtual bool IsActiveInScene(Ref<MirelEngine::GameObject> object) = 0;
    virtual void SwitchActive(Ref<MirelEngine::GameObject> object, bool active) = 0;
    virtual void SwitchActiveTree(Ref<MirelEngine::GameObject> object, bool active) = 0;
    // The array is typed by the common base class even when the type asked for is narrower, so
    // callers cast the elements themselves.
    virtual Ref<ObjectArray> FindAllOfType(Ref<System::Type> type) = 0;
    // False does not prove that the mesh can be read: the implementation below also answers false
    // whenever the application is not playing.
    virtual bool IsUnreadableInPlay(Ref<MirelEngine::Mesh> mesh) = 0;
    // The level decides only which log lines are written, not what is returned. A mesh without uvs
    // yields a filled array with one entry for each vertex, not an empty one.
    virtual Ref<Vector2Array> ReadExtraUvs(Ref<MirelEngine::Mesh> mesh, MergeLogLevel level) = 0;
    virtual void ClearMesh(Ref<MirelEngine::Mesh> mesh, bool keepVertexLayout) = 0;
    // There is no result to test: an implementation without the channel logs a warning and leaves
    // the mesh as it was.
    virtual void WriteExtraUvs(Ref<MirelEngine::Mesh> mesh, Ref<Vector2Array> uvs) = 0;
    virtual MirelEngine::Vector4 LightmapScaleOffsetOf(Ref<MirelEngine::Renderer> renderer) = 0;
    // One element, the object's own transform, for a plain mesh renderer; null, after an error
    // line, for a renderer that is neither plain nor skinned. Callers have to allow for the null.
    virtual Ref<TransformArray> BonesOf(Ref<MirelEngine::Renderer> renderer) = 0;
};

// This system's implementation: version 4.0, the extra uvs read from the first uv channel.
class EngineFeatureFunctions : public System::Object, public IEngineFeatureFunctions
{
    MIREL_CLASS(EngineFeatureFunctions, System::Object, "Kits.MeshCombining", "EngineFeatureFunctions")
    MIREL_IMPLEMENTS(IEngineFeatureFunctions)
    MIREL_FIELD(MirelEngine::Vector2, fallbackUv){0.5f, 0.5f};

    Ref<System::String> VersionText() override;
    // Must agree with the version spelled out in the string of VersionText; changing one does not
    // change the other.
    int32_t MajorVersion() override { return 4; }
    int32_t MinorVersion() override { return 0; }
    // Reads the state within the hierarchy, not the object's own switch, so an object under an
    // inactive parent counts as inactive.
    bool IsActiveInScene(Ref<MirelEngine::GameObject> object) override { return object->get_activeInHierarchy(); }
    void SwitchActive(Ref<MirelEngine::GameObject> object, bool active) override { object->SetActive(active); }
    // The same engine call as SwitchActive: here one SetActive serves both operations, which stay
    // separate only in the interface.
    void SwitchActiveTree(Ref<MirelEngine::GameObject> object, bool active) override { object->SetActive(active); }
    Ref<ObjectArray> FindAllOfType(Ref<System::Type> type) override;
    bool IsUnreadableInPlay(Ref<MirelEngine::Mesh> mesh) override;
    Ref<Vector2Array> ReadExtraUvs(Ref<MirelEngine::Mesh> mesh, MergeLogLevel level) override;
    void ClearMesh(Ref<MirelEngine::Mesh> mesh, bool keepVertexLayout) override { mesh->Clear(keepVertexLayout); }
    void WriteExtraUvs(Ref<MirelEngine::Mesh> mesh, Ref<Vector2Array> uvs) override;
    MirelEngine::Vector4 LightmapScaleOffsetOf(Ref<MirelEngine::Renderer> renderer) override
    {
        return renderer->get_realtimeLightmapScaleOffset();
    }
    Ref<TransformArray> BonesOf(Ref<MirelEngine::Renderer> renderer) override;
};

// Has no state besides the cached implementation, so its operations can be called without an
// instance.
class EngineFeatureAdapter : public System::Object
{
    MIREL_CLASS(EngineFeatureAdapter, System::Object, "Kits.MeshCombining", "EngineFeatureAdapter")
    using Vector2Array = IEngineFeatureFunctions::Vector2Array;
    using TransformArray = IEngineFeatureFunctions::TransformArray;
    using ObjectArray = IEngineFeatureFunctions::ObjectArray;

    // Null until the first forwarded call, then shared by all callers; nothing here resets it.
    // Calling CreateFunctions directly makes a further object and leaves this field alone.
    MIREL_STATIC_FIELD_F(Ref<IEngineFeatureFunctions>, functions, Mirel::ScriptRuntime::kFieldPrivate);

    // Each forward asks Functions() afresh, so whichever operation is called first triggers the
    // creation and no start-up call is needed.
    static Ref<System::String> VersionText() { return Functions()->VersionText(); }
    static int32_t MajorVersion() { return Functions()->MajorVersion(); }
    static int32_t MinorVersion() { return Functions()->MinorVersion(); }
    static bool IsActiveInScene(Ref<MirelEngine::GameObject> object) { return Functions()->IsActiveInScene(object); }
    static void SwitchActive(Ref<MirelEngine::GameObject> object, bool active) { Functions()->SwitchActive(object, active); }
    static void SwitchActiveTree(Ref<MirelEngine::GameObject> object, bool active)
    {
        Functions()->SwitchActiveTree(object, active);
    }
    static Ref<ObjectArray> FindAllOfType(Ref<System::Type> type) { return Functions()->FindAllOfType(type); }
    static bool IsUnreadableInPlay(Ref<MirelEngine::Mesh> mesh) { return Functions()->IsUnreadableInPlay(mesh); }
    static Ref<Vector2Array> ReadExtraUvs(Ref<MirelEngine::Mesh> mesh, MergeLogLevel level)
    {
        return Functions()->ReadExtraUvs(mesh, level);
    }
    static void ClearMesh(Ref<MirelEngine::Mesh> mesh, bool keepVertexLayout) { Functions()->ClearMesh(mesh, keepVertexLayout); }
    static void WriteExtraUvs(Ref<MirelEngine::Mesh> mesh, Ref<Vector2Array> uvs) { Functions()->WriteExtraUvs(mesh, uvs); }
    static MirelEngine::Vector4 LightmapScaleOffsetOf(Ref<MirelEngine::Renderer> renderer)
    {
        return Functions()->LightmapScaleOffsetOf(renderer);
    }
    static Ref<TransformArray> BonesOf(Ref<MirelEngine::Renderer> renderer) { return Functions()->BonesOf(renderer); }

    // An instance of the implementation class, made by type.
    static Ref<IEngineFeatureFunctions> CreateFunctions();

private:
    // The pointer is borrowed from the static field, which owns the object. A failed creation
    // raises the null reference error instead of returning null.
    static IEngineFeatureFunctions* Functions();
};

} // namespace Kits::MeshCombining
