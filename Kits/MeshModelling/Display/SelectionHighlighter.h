#pragma once

#include "Kits/MeshModelling/Display/OverlayDrawing.h"
#include "Kits/MeshModelling/Display/RecyclePool.h"
#include "Kits/MeshModelling/Display/SceneSingleton.h"
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

// Shows the element selection of editable meshes at run time: per mesh a line mesh of the selected
// edges and, while elements are edited, a square per vertex position or a copy of the selected
// faces, each wrapped in a pooled render item that the highlighter's own drawer draws into the
// overlay camera. One per scene. A display mesh above 65,535 vertices is refused with a warning and
// left empty.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

// Where a selection tool keeps its user colours: boxed values by key (a tool may override Read to
// answer from its own store). The highlighter reads "faceColor", "edgeModeColor",
// "selectedVertexColor", "vertexColor" (colours) and "vertexHandleSize" (a float); a missing key
// or a value of another type is the invalid-cast error.
class HighlightPreferences : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(HighlightPreferences, System::Object, "Kits.MeshModelling", "HighlightPreferences")
    using ValueMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;

    HighlightPreferences() { values = Ref<ValueMap>(ValueMap::New()); }
    MIREL_FIELD(Ref<ValueMap>, values);

    // Null for a key never written.
    virtual Ref<System::Object> Read(Ref<System::String> key)
    {
        Ref<System::Object> value;
        values->TryGetValue(key, value);
        return value;
    }
    void Write(Ref<System::String> key, Ref<System::Object> value) { values->set_Item(key, value); }
    MIREL_METHOD(Read)
    MIREL_METHOD(Write)
};

class SelectionHighlighter final : public SceneSingleton<SelectionHighlighter>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SelectionHighlighter, SceneSingleton<SelectionHighlighter>, "Kits.MeshModelling",
                                    "SelectionHighlighter")
    using ItemPool = RecyclePool<RenderItem>;
    using MeshArray = Mirel::ScriptRuntime::ManagedArray<Ref<EditableMesh>>;
    using EdgeArray = MeshEdge::EdgeArray;
    using EdgesPerMesh = Mirel::ScriptRuntime::ManagedArray<Ref<EdgeArray>>;
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;
    using Color = MirelEngine::Color;

    static constexpr const char* kColorShaderName = "Unlit/VertexColor";
    static constexpr const char* kSquareShaderName = "MeshModelling/VertexSquare";
    static constexpr const char* kEdgeMaterialName = "MeshModellingEdgeHighlight";
    static constexpr const char* kFaceMaterialName = "MeshModellingFaceHighlight";
    static constexpr const char* kVertexMaterialName = "MeshModellingVertexHighlight";
    static constexpr const char* kColorProperty = "_Color";
    static constexpr const char* kSizeProperty = "_SquareSize";
    static constexpr const char* kItemName = "MeshModellingHighlight";
    static constexpr const char* kMeshName = "MeshModellingHighlightMesh";
    static constexpr const char* kTooManyVerticesWarning =
        "Selection highlighter: a highlight of more than 65535 vertices was refused: ";
    static constexpr int32_t kMaxEdgeVertices = 65000;
    static constexpr int32_t kMaxMeshVertices = 65535;
    static constexpr int32_t kPoolSize = 8;
    static constexpr int32_t kMaterialHideFlags = 15;
    static constexpr int32_t kObjectHideFlags = 13;
    static constexpr int32_t kVertexMode = 0;
    static constexpr int32_t kEdgeMode = 1;
    static constexpr int32_t kFaceMode = 2;
    static constexpr int32_t kElementEditing = 1;

    SelectionHighlighter() = default;

    MIREL_FIELD(Ref<MirelEngine::Material>, faceMaterial);
    MIREL_FIELD(Ref<MirelEngine::Material>, vertexMaterial);
    MIREL_FIELD(Ref<MirelEngine::Material>, edgeMaterial);
    MIREL_FIELD(Ref<RenderItemDrawer>, drawer);
    MIREL_FIELD(Color, faceColor) = Color{0.0f, 1.0f, 1.0f, 0.275f};
    MIREL_FIELD(Color, edgeModeColor) = Color{0.0f, 0.6f, 0.7f, 1.0f};
    MIREL_FIELD(Color, selectedVertexColor) = Color{1.0f, 0.2f, 0.2f, 1.0f};
    MIREL_FIELD(Color, wireframeColor) = Color{0.53f, 0.65f, 0.84f, 1.0f};
    MIREL_FIELD(Color, vertexColor) = Color{0.8f, 0.8f, 0.8f, 1.0f};
    MIREL_FIELD_F(Ref<ItemPool>, itemPool, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD(float, vertexHandleSize) = 0.03f;

    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    static Ref<MirelEngine::Material> CreateMaterial(Ref<MirelEngine::Shader> shader, Ref<System::String> name);
    // selectionMode: 0 vertices, 1 edges, 2 faces; editLevel 1 is element editing (anything else
    // shows the edge lines only). edgesPerMesh holds shared edges (ends are position groups).
    void Rebuild(Ref<MeshArray> meshes, Ref<EdgesPerMesh> edgesPerMesh, int32_t editLevel, int32_t selectionMode);
    Ref<RenderItem> BuildEdgeMesh(Ref<EditableMesh> mesh, Ref<EdgeArray> sharedEdges);
    Ref<RenderItem> BuildFaceMesh(Ref<EditableMesh> mesh);
    Ref<RenderItem> BuildVertexMesh(Ref<EditableMesh> mesh);
    static Ref<IndexArray> SequentialIndices(int32_t n);
    // The user's colours and square size (the size is shared by every highlighter); the wireframe
    // colour is kept.
    void LoadColors(Ref<HighlightPreferences> source);
    Ref<ItemPool> Pool() const { return itemPool; }
    MIREL_METHOD(CreateMaterial)
    MIREL_METHOD(Rebuild)
    MIREL_METHOD(BuildEdgeMesh)
    MIREL_METHOD(BuildFaceMesh)
    MIREL_METHOD(BuildVertexMesh)
    MIREL_METHOD(SequentialIndices)
    MIREL_METHOD(LoadColors)

private:
    // A pooled item named and set up for the material, its mesh cleared.
    Ref<RenderItem> TakeItem(const Ref<EditableMesh>& mesh, const Ref<MirelEngine::Material>& material);
};
} // namespace Kits::MeshModelling
