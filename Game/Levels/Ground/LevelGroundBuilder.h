#pragma once

#include "Game/Levels/Ground/LevelGroundPoint.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Matrix4x4.h"

#include <cstdint>

// The solid ground body of a level, built from the designer's path (LevelGroundPoint): a prism of
// constant depth and height that hangs below the path and reaches from it towards negative z,
// optionally with a lower rim behind it and short lips beyond both ends. Up to 19 part meshes are
// combined into one mesh of one sub-mesh per part, which the object's mesh filter draws and, as the
// same mesh, its mesh collider collides with. A level scene usually carries the points collapsed
// and no mesh: the builder's initialization expands the points, builds and collapses them again.
// A build replaces only a mesh that this builder made; a mesh it did not make (a loaded asset that
// other filters may share) loses the reference and keeps its data. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using GroundPointObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;
using GroundPointRecordList = System::Collections::Generic::List<Ref<GroundPointRecord>>;

// The builder's operations, in the order the builder's component forwards them.
class ILevelGroundBuilder
{
    MIREL_INTERFACE(ILevelGroundBuilder, "Game", "ILevelGroundBuilder")
    using VertexArray = MirelEngine::Mesh::VertexArray;

    virtual Ref<MirelEngine::Mesh> get_Mesh() = 0;
    virtual void set_Mesh(Ref<MirelEngine::Mesh> value) = 0;
    virtual Ref<VertexArray> get_Vertices() = 0;
    virtual void set_Vertices(Ref<VertexArray> value) = 0;
    virtual Ref<MirelEngine::Transform> get_HandleRoot() = 0;
    virtual void set_HandleRoot(Ref<MirelEngine::Transform> value) = 0;
    virtual void Init() = 0;
    // Kept for the order of the operations; does nothing.
    virtual void Refresh() = 0;
    virtual void Build() = 0;
    virtual void ClearMeshes() = 0;
    virtual void DestroyMesh() = 0;
    virtual void DrawPathGizmos() = 0;
    virtual Ref<GroundPointObjectList> GetPoints() = 0;
    virtual Ref<MirelEngine::GameObject> AddPoint() = 0;
    virtual void ToggleCollapse() = 0;
    virtual void ApplyMaterials() = 0;
    virtual void MakeUniqueObjectName(int32_t number) = 0;
    virtual Ref<System::String> MakeUniquePointName(int32_t number) = 0;
    virtual void ShowVertexHandles(bool show) = 0;
    MIREL_METHOD(get_Mesh)
    MIREL_METHOD(set_Mesh)
    MIREL_METHOD(get_Vertices)
    MIREL_METHOD(set_Vertices)
    MIREL_METHOD(get_HandleRoot)
    MIREL_METHOD(set_HandleRoot)
    MIREL_METHOD(Init)
    MIREL_METHOD(Refresh)
    MIREL_METHOD(Build)
    MIREL_METHOD(ClearMeshes)
    MIREL_METHOD(DestroyMesh)
    MIREL_METHOD(DrawPathGizmos)
    MIREL_METHOD(GetPoints)
    MIREL_METHOD(AddPoint)
    MIREL_METHOD(ToggleCollapse)
    MIREL_METHOD(ApplyMaterials)
    MIREL_METHOD(MakeUniqueObjectName)
    MIREL_METHOD(MakeUniquePointName)
    MIREL_METHOD(ShowVertexHandles)

protected:
    ~ILevelGroundBuilder() = default;
};

class LevelGroundBuilder : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelGroundBuilder, MirelEngine::MonoBehaviour, "Game", "LevelGroundBuilder")
    LevelGroundBuilder() { collapsedPoints = GroundPointRecordList::New(); }

    using VertexArray = MirelEngine::Mesh::VertexArray;
    using ObjectArray = System::TypeArrayOf<MirelEngine::GameObject>;

    // Copied into the core as it is made; Init and Build do nothing while it is false.
    MIREL_FIELD(bool, buildEnabled) = true;
    MIREL_FIELD_F(Ref<ILevelGroundBuilder>, core, Mirel::ScriptRuntime::kFieldPrivate);
    // Apply Materials writes every slot.
    MIREL_FIELD(bool, applyAllMaterials) = false;
    // 19 parts (body, rim, end lips) instead of 6.
    MIREL_FIELD(bool, withRim) = false;
    MIREL_FIELD(float, rimHeight) = 3.0f;
    // The rim's depth behind the body, and each end lip's length.
    MIREL_FIELD(float, rimDepth) = 1.0f;
    MIREL_FIELD(Ref<MirelEngine::MeshRenderer>, meshRenderer);
    // The top's material, and every rim and lip part's (with the rim only).
    MIREL_FIELD(Ref<MirelEngine::Material>, surfaceMaterial);
    MIREL_FIELD(bool, surfaceMaterialChanged) = false;
    // Cleared by Apply Materials; nothing here sets or reads it.
    MIREL_FIELD(bool, pendingChange) = false;
    // Of the body below the path.
    MIREL_FIELD(float, height) = 5.0f;
    // Of the body from the path towards negative z.
    MIREL_FIELD(float, depth) = 2.0f;
    MIREL_FIELD(bool, useMaterials) = false;
    // The caps', front's, back's and bottom's material (every part's without the rim).
    MIREL_FIELD(Ref<MirelEngine::Material>, sideMaterial);
    MIREL_FIELD(bool, sideMaterialChanged) = false;
    // The direction of the next ToggleCollapse: set collapses, clear expands.
    MIREL_FIELD(bool, collapsed) = false;
    MIREL_FIELD(Ref<GroundPointRecordList>, collapsedPoints);
    MIREL_FIELD(bool, showVertexHandles) = false;
    MIREL_FIELD_F(bool, shownVertexHandles, Mirel::ScriptRuntime::kFieldPrivate) = true;

    // The core, made on first use for this component.
    Ref<ILevelGroundBuilder> Core();

    Ref<MirelEngine::Mesh> get_Mesh() { return Core()->get_Mesh(); }
    void set_Mesh(Ref<MirelEngine::Mesh> value) { Core()->set_Mesh(value); }
    Ref<VertexArray> get_Vertices() { return Core()->get_Vertices(); }
    void set_Vertices(Ref<VertexArray> value) { Core()->set_Vertices(value); }
    Ref<MirelEngine::Transform> get_HandleRoot() { return Core()->get_HandleRoot(); }
    void set_HandleRoot(Ref<MirelEngine::Transform> value) { Core()->set_HandleRoot(value); }
    void Init() { Core()->Init(); }
    void Refresh() { Core()->Refresh(); }
    void Build() { Core()->Build(); }
    void ClearMeshes() { Core()->ClearMeshes(); }
    void DestroyMesh() { Core()->DestroyMesh(); }
    void DrawPathGizmos() { Core()->DrawPathGizmos(); }
    Ref<GroundPointObjectList> GetPoints() { return Core()->GetPoints(); }
    Ref<MirelEngine::GameObject> AddPoint() { return Core()->AddPoint(); }
    void ToggleCollapse() { Core()->ToggleCollapse(); }
    void ApplyMaterials() { Core()->ApplyMaterials(); }
    void MakeUniqueObjectName(int32_t number) { Core()->MakeUniqueObjectName(number); }
    Ref<System::String> MakeUniquePointName(int32_t number) { return Core()->MakeUniquePointName(number); }
    void ShowVertexHandles(bool show) { Core()->ShowVertexHandles(show); }
    // The game objects of every active point in the loaded scenes.
    static Ref<ObjectArray> AllPointObjects();
    // The hand-edited vertex handles' local positions written into the mesh's vertices.
    void SyncVerticesFromHandles();

    // Initialization in a scene.
    void Awake() { Init(); }
    // Applies a change of showVertexHandles, then follows the handles while they are shown.
    void Update();
    // The path's editor gizmos.
    void OnDrawGizmos() { DrawPathGizmos(); }
    MIREL_METHOD(Init)
    MIREL_METHOD(Build)
    MIREL_METHOD(ApplyMaterials)
    MIREL_METHOD(ToggleCollapse)
    MIREL_METHOD(AddPoint)
};

// The operations themselves, on the builder component and its transform, and the generators of
// the part meshes. The generators' points are world positions; W takes them into the builder's
// local space.
class LevelGroundBuilderCore : public System::Object
{
    MIREL_CLASS(LevelGroundBuilderCore, System::Object, "Game", "LevelGroundBuilderCore")

    using MeshList = System::Collections::Generic::List<Ref<MirelEngine::Mesh>>;
    using PositionList = System::Collections::Generic::List<MirelEngine::Vector3>;
    using Matrix4x4 = MirelEngine::Matrix4x4;
    using Vector3 = MirelEngine::Vector3;

    // Parts of the body alone, and with the rim and the end lips.
    static constexpr int32_t kBodyParts = 6;
    static constexpr int32_t kRimParts = 19;
    static constexpr const char* kApplyMaterialsRefused =
        "Level ground: materials are applied only with useMaterials set and a mesh filter on the object";
    static constexpr const char* kNotFiniteRefused =
        "Level ground: a collapsed point or handle offset is not a finite position; the ground is not built";

    MIREL_FIELD(Ref<LevelGroundBuilder>, builder);
    MIREL_FIELD(Ref<MirelEngine::Transform>, transform);
    // The mesh the last build made: the only one a later build or clear destroys.
    MIREL_FIELD_F(Ref<MirelEngine::Mesh>, builtMesh, Mirel::ScriptRuntime::kFieldPrivate);

    virtual void Init();
    virtual void Build();
    virtual void ClearMeshes();
    virtual void DestroyMesh();
    virtual void DrawPathGizmos();
    virtual Ref<GroundPointObjectList> GetPoints();
    virtual Ref<MirelEngine::GameObject> AddPoint();
    virtual void ToggleCollapse();
    virtual void ApplyMaterials();
    virtual void MakeUniqueObjectName(int32_t number);
    virtual Ref<System::String> MakeUniquePointName(int32_t number);
    // What Init's restore step runs between expanding and collapsing the points: a build.
    virtual void RestoreMesh() { Build(); }

    // The path through the sorted points: each point's position and, after a curve, its Bezier
    // samples (the last of which lies on the next point). Handles are made and removed as the
    // curves need them.
    static Ref<PositionList> PathPositions(Ref<GroundPointObjectList> points);

    // --- Generators ---
    static Ref<MirelEngine::Mesh> BuildQuadCap(const Matrix4x4& w, const Vector3 (&quad)[4], bool reversed,
                                               Vector3 offset);
    static Ref<MirelEngine::Mesh> BuildPathStrip(const Matrix4x4& w, Ref<PositionList> path, int32_t kind,
                                                 Vector3 offsetA, Vector3 offsetB);
    // The 13 rim and lip parts, in sub-mesh order 6 to 18.
    void BuildRimParts(const Matrix4x4& w, Ref<PositionList> path, Ref<MeshList> parts);
    // The lip's back, top, bottom and front between p and q.
    void BuildEndLip(const Matrix4x4& w, Vector3 p, Vector3 q, Ref<MeshList> parts);

protected:
    // The mesh destroyed when this builder made it; any other only loses the reference.
    void ReleaseMesh(Ref<MirelEngine::Mesh> mesh);
    bool CollapsedRecordsAreFinite();
};

// The core a builder component makes for itself: Init and Build run only when the component had
// building enabled as the core was made; everything else forwards.
class GuardedLevelGroundBuilderCore final : public LevelGroundBuilderCore, public ILevelGroundBuilder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GuardedLevelGroundBuilderCore, LevelGroundBuilderCore, "Game",
                                    "GuardedLevelGroundBuilderCore")
    MIREL_IMPLEMENTS(ILevelGroundBuilder)
    static constexpr const char* kHandleRootName = "VertexHandles";
    static constexpr const char* kVertexHandleName = "VertexHandle";

    GuardedLevelGroundBuilderCore() = default;
    explicit GuardedLevelGroundBuilderCore(Ref<LevelGroundBuilder> owner);

    MIREL_FIELD(bool, enabled) = true;
    MIREL_FIELD(Ref<MirelEngine::Mesh>, mesh);
    MIREL_FIELD(Ref<VertexArray>, vertices);
    MIREL_FIELD(Ref<MirelEngine::Transform>, handleRoot);

    // The cached mesh; an empty cache takes the filter's shared mesh.
    Ref<MirelEngine::Mesh> get_Mesh() override;
    void set_Mesh(Ref<MirelEngine::Mesh> value) override { mesh = value; }
    Ref<VertexArray> get_Vertices() override { return vertices; }
    void set_Vertices(Ref<VertexArray> value) override { vertices = value; }
    Ref<MirelEngine::Transform> get_HandleRoot() override { return handleRoot; }
    void set_HandleRoot(Ref<MirelEngine::Transform> value) override { handleRoot = value; }
    void Init() override;
    void Refresh() override {}
    void Build() override;
    void ClearMeshes() override { LevelGroundBuilderCore::ClearMeshes(); }
    void DestroyMesh() override { LevelGroundBuilderCore::DestroyMesh(); }
    void DrawPathGizmos() override { LevelGroundBuilderCore::DrawPathGizmos(); }
    Ref<GroundPointObjectList> GetPoints() override { return LevelGroundBuilderCore::GetPoints(); }
    Ref<MirelEngine::GameObject> AddPoint() override { return LevelGroundBuilderCore::AddPoint(); }
    void ToggleCollapse() override { LevelGroundBuilderCore::ToggleCollapse(); }
    void ApplyMaterials() override { LevelGroundBuilderCore::ApplyMaterials(); }
    void MakeUniqueObjectName(int32_t number) override { LevelGroundBuilderCore::MakeUniqueObjectName(number); }
    Ref<System::String> MakeUniquePointName(int32_t number) override
    {
        return LevelGroundBuilderCore::MakeUniquePointName(number);
    }
    // With true: one handle object per mesh vertex under a root at the builder; with false the
    // handle objects and their root are destroyed.
    void ShowVertexHandles(bool show) override;
};

} // namespace Game
