#pragma once

#include "Kits/MeshModelling/Display/RecyclePool.h"
#include "Kits/MeshModelling/Display/SceneSingleton.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The modelling kit's editing overlays: throw-away meshes drawn at once from the per-camera render
// callback, only into the kit's overlay camera (a camera of that name whose game object carries the
// hide flags 13), never through renderers in the scene. DebugLineDrawer turns point pairs into
// line meshes taken from a pool; RenderItem holds one drawable (a mesh, its sub-meshes' materials,
// the transform that places it); RenderItemDrawer draws a list of them.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

// The camera test both drawers apply.
struct OverlayCamera
{
    static constexpr const char* kName = "MeshModellingOverlayCamera";
    static constexpr int32_t kRequiredFlags = 13;
    // The flags must all be on the camera's game object, and the name must match exactly.
    static bool Accepts(const Ref<MirelEngine::Camera>& camera, int32_t requiredFlags);
};

class RenderItem final : public MirelEngine::ScriptableObject
{
    MIREL_CLASS(RenderItem, MirelEngine::ScriptableObject, "Kits.MeshModelling", "RenderItem")
    using MaterialArray = MirelEngine::Material::MaterialArray;

    static constexpr const char* kMeshName = "MeshModellingRenderItem";

    MIREL_FIELD(Ref<MirelEngine::Mesh>, mesh);
    // Entry k draws sub-mesh k; the last entry draws every further sub-mesh.
    MIREL_FIELD(Ref<MaterialArray>, materials);
    // Null: the mesh is drawn where its vertices are.
    MIREL_FIELD(Ref<MirelEngine::Transform>, sourceTransform);

    static Ref<RenderItem> Create(Ref<MirelEngine::Mesh> mesh, Ref<MaterialArray> materials);
    static Ref<RenderItem> Create(Ref<MirelEngine::Mesh> mesh, Ref<MirelEngine::Material> material);
    // A new dynamic mesh and one null material; the pools' creation callback.
    static Ref<RenderItem> Create();
    static void DestroyNow(Ref<RenderItem> item);
    MIREL_METHOD_SIG(Create, Ref<RenderItem> (*)())
    MIREL_METHOD(DestroyNow)

    // The item owns its mesh.
    void OnDestroy();
};

class RenderItemDrawer final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RenderItemDrawer, MirelEngine::MonoBehaviour, "Kits.MeshModelling",
                                    "RenderItemDrawer")
    using ItemList = System::Collections::Generic::List<Ref<RenderItem>>;

    static constexpr const char* kNoMaterialsLog = "Render item drawer: an item has no materials: ";
    static constexpr const char* kNoMeshLog = "Render item drawer: an item's mesh is gone";
    static constexpr const char* kNoPassLog = "Render item drawer: a sub-mesh has no usable material";

    RenderItemDrawer() { drawList = Ref<ItemList>(ItemList::New()); }

    MIREL_FIELD(Ref<ItemList>, drawList);
    MIREL_FIELD(int32_t, requiredCameraFlags) = OverlayCamera::kRequiredFlags;

    void OnRenderObject();
    void OnDestroy();
    // The draw itself, past the camera test.
    void DrawItems();
};

class DebugLineDrawer final : public SceneSingleton<DebugLineDrawer>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DebugLineDrawer, SceneSingleton<DebugLineDrawer>, "Kits.MeshModelling",
                                    "DebugLineDrawer")
    using MeshPool = RecyclePool<MirelEngine::Mesh>;
    using MeshList = System::Collections::Generic::List<Ref<MirelEngine::Mesh>>;
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using ColorArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Color>;

    static constexpr const char* kShaderName = "Unlit/VertexColor";
    static constexpr const char* kMaterialName = "MeshModellingLines";
    static constexpr const char* kColorProperty = "_Color";
    static constexpr const char* kPooledMeshName = "MeshModellingLinePool";
    static constexpr const char* kLineMeshName = "MeshModellingLines-";

    DebugLineDrawer() { lineMeshes = Ref<MeshList>(MeshList::New()); }

    MIREL_FIELD(int32_t, requiredCameraFlags) = OverlayCamera::kRequiredFlags;
    MIREL_FIELD(Ref<MeshPool>, meshPool);
    MIREL_FIELD(Ref<MeshList>, lineMeshes);
    MIREL_FIELD(Ref<MirelEngine::Material>, lineMaterial);

    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void OnRenderObject();
    static Ref<MirelEngine::Mesh> CreatePooledMesh();
    // One line per point pair; colours repeat over the lines, both ends of a line sharing one.
    void DrawLines(Ref<PointArray> points, Ref<ColorArray> colors);
    void ClearLines();
    static int32_t ClampInt(int32_t value, int32_t min, int32_t max)
    {
        return value < min ? min : value > max ? max : value;
    }
    MIREL_METHOD(CreatePooledMesh)
    MIREL_METHOD(DrawLines)
    MIREL_METHOD(ClearLines)
    MIREL_METHOD(ClampInt)
};
} // namespace Kits::MeshModelling
