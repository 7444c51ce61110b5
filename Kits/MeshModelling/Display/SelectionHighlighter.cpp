/*
 * Turns the current selection into render items for a drawer on the same game object. Each Rebuild
 * returns the drawer's old items to the pool, then lists one edge item per mesh and, in element
 * editing, a vertex or face item per mesh as well. Awake has to run first, for the drawer and
 * materials, and OnEnable next, for the pool. All items of a kind share one material, so a colour
 * set on it changes every mesh's highlight at once, whereas vertex square colours are also written
 * into the meshes.
 */
#include "Kits/MeshModelling/Display/SelectionHighlighter.h"

#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Kits::MeshModelling
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
using Vector3Array = ME::Mesh::VertexArray;
using Vector2Array = ME::Mesh::Vector2Array;
using ColorArray = ME::Mesh::ColorArray;

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

// A display mesh the index format cannot address stays empty, with one warning.
bool WithinVertexCap(int32_t count)
{
    if (count <= SelectionHighlighter::kMaxMeshVertices)
        return true;
    ME::Debug::DebugLogWarningMessage(
        Ref<System::Object>(Text(SelectionHighlighter::kTooManyVerticesWarning + std::to_string(count))));
    return false;
}

// A stored value of exactly T's class; anything else (null too) is the invalid-cast error.
template <class T>
T Unboxed(const Ref<HighlightPreferences>& source, const char* key)
{
    // The class must match exactly, with no numeric conversion: a boxed int under a float key
    // raises. Only after that check can the unboxed pointer be read as T.
    Ref<System::Object> boxed = source->Read(Text(key));
    if (boxed.IsNull() || boxed->GetRuntimeClass() != SR::ResolveClass<T>())
        SR::Raise<System::InvalidCastException>("Specified cast is not valid.");
    return *static_cast<T*>(SR::RuntimeApiObjectUnbox(boxed.Get()));
}

// A group's first member stands for the whole group, so every group needs at least one index.
ME::Vector3 FirstMemberPosition(const Ref<EditableMesh>& mesh, int32_t group)
{
    return (*mesh->positions)[(*(*mesh->positionGroups)[group]->indices)[0]];
}
} // namespace

void SelectionHighlighter::Awake()
{
    ClaimInstance();
    get_gameObject()->set_hideFlags(ME::HideFlags(kObjectHideFlags));
    // Sharing the game object ties the drawer's lifetime to the highlighter's, and its OnDestroy
    // cleans up the items still listed.
    drawer = get_gameObject()->AddComponent<RenderItemDrawer>();
    Ref<ME::Shader> colorShader = ME::Shader::Find(Text(kColorShaderName));
    edgeMaterial = CreateMaterial(colorShader, Text(kEdgeMaterialName));
    edgeMaterial->SetColor(Text(kColorProperty), wireframeColor);
    faceMaterial = CreateMaterial(colorShader, Text(kFaceMaterialName));
    faceMaterial->SetColor(Text(kColorProperty), faceColor);
    vertexMaterial = CreateMaterial(ME::Shader::Find(Text(kSquareShaderName)), Text(kVertexMaterialName));
    vertexMaterial->SetColor(Text(kColorProperty), vertexColor);
    // The default handle size of 0.03 gives the shader 0.12.
    vertexMaterial->SetFloat(Text(kSizeProperty), 4.0f * vertexHandleSize);
}

void SelectionHighlighter::OnEnable()
{
    SetInstance();
    // Nothing is made until the first Rebuild, and up to eight returned items are kept. The cast
    // picks the overload without arguments among RenderItem's three Create functions.
    itemPool = ItemPool::Create(0, kPoolSize,
                                Ref<ItemPool::CreateCallback>(ItemPool::CreateCallback::Bind<static_cast<Ref<RenderItem> (*)()>(
                                    &RenderItem::Create)>()),
                                Ref<ItemPool::DestroyCallback>(ItemPool::DestroyCallback::Bind<&RenderItem::DestroyNow>()));
}

void SelectionHighlighter::OnDisable()
{
    // Items in the drawer's list are not in the queue, so they outlive this call. The pool object
    // remains and makes new items when next asked.
    if (!itemPool.IsNull())
        itemPool->Empty();
}

// The materials are released here because render items merely refer to them; an item's own
// OnDestroy destroys just its mesh.
void SelectionHighlighter::OnDestroy()
{
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(faceMaterial));
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(vertexMaterial));
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(edgeMaterial));
}

Ref<ME::Material> SelectionHighlighter::CreateMaterial(Ref<ME::Shader> shader, Ref<System::String> name)
{
    Ref<ME::Material> material(SR::New<ME::Material>(shader));
    material->set_name(name);
    material->set_hideFlags(ME::HideFlags(kMaterialHideFlags));
    return material;
}

// The two arrays run in parallel: edgesPerMesh entry i belongs to mesh i, so it needs at least as
// many entries as there are meshes.
void SelectionHighlighter::Rebuild(Ref<MeshArray> meshes, Ref<EdgesPerMesh> edgesPerMesh, int32_t editLevel,
                                   int32_t selectionMode)
{
    // There is no pool before the first OnEnable, so the request is dropped.
    if (itemPool.IsNull())
        return;
    Ref<RenderItemDrawer::ItemList> list = drawer->drawList;
    // Old items go back before new ones are taken, so that they can be reused at once. Six meshes
    // in vertex mode list twelve items; with an empty queue, eight are kept and four destroyed,
    // and the next such rebuild makes four new ones.
    for (int32_t i = 0; i < list->get_Count(); ++i)
        itemPool->Give(list->get_Item(i));
    list->Clear();

    const bool editingEdges = editLevel == kElementEditing && selectionMode == kEdgeMode;
    edgeMaterial->SetColor(Text(kColorProperty), editingEdges ? edgeModeColor : wireframeColor);
    const int32_t count = meshes->GetLength();
    for (int32_t i = 0; i < count; ++i)
        list->Add(BuildEdgeMesh((*meshes)[i], (*edgesPerMesh)[i]));
    if (editLevel != kElementEditing)
        return;
    // A second loop puts these items behind all the edge items, and the drawer follows list order.
    // Edge mode adds nothing here, as its lines are already listed.
    for (int32_t i = 0; i < count; ++i)
    {
        if (selectionMode == kVertexMode)
            list->Add(BuildVertexMesh((*meshes)[i]));
        else if (selectionMode == kFaceMode)
            list->Add(BuildFaceMesh((*meshes)[i]));
    }
}

// A recycled item still carries its last user's material, transform and geometry, so all three are
// replaced here. Clearing the mesh also means that a build refused for its size returns an item
// that shows nothing old.
Ref<RenderItem> SelectionHighlighter::TakeItem(const Ref<EditableMesh>& mesh, const Ref<ME::Material>& material)
{
    Ref<RenderItem> item = itemPool->Take();
    item->set_name(Text(kItemName));
    Ref<RenderItem::MaterialArray> materials(RenderItem::MaterialArray::New(1));
    (*materials)[0] = material;
    item->materials = materials;
    // Positions stay in the mesh's local space; the drawer applies this transform at draw time.
    item->sourceTransform = mesh->get_transform();
    item->mesh->Clear();
    return item;
}

Ref<RenderItem> SelectionHighlighter::BuildEdgeMesh(Ref<EditableMesh> mesh, Ref<EdgeArray> sharedEdges)
{
    Ref<RenderItem> item = TakeItem(mesh, edgeMaterial);
    // Lines past the cap are dropped: 32,500 edges at most.
    const int32_t n = std::min(2 * sharedEdges->GetLength(), kMaxEdgeVertices);
    Ref<Vector3Array> points(Vector3Array::New(n));
    // Both limits are even, so n never splits an edge. With three edges n is 6 and i runs over 0,
    // 1, 2, filling points 0 to 5.
    for (int32_t i = 0; 2 * i + 1 < n; ++i)
    {
        const Ref<MeshEdge>& edge = (*sharedEdges)[i];
        (*points)[2 * i] = FirstMemberPosition(mesh, edge->a);
        (*points)[2 * i + 1] = FirstMemberPosition(mesh, edge->b);
    }
    Ref<ME::Mesh> display = item->mesh;
    display->set_name(Text(kMeshName));
    display->set_vertices(points);
    display->set_normals(points);
    display->set_uv(Ref<Vector2Array>(Vector2Array::New(n)));
    display->set_subMeshCount(1);
    display->SetIndices(SequentialIndices(n), ME::MeshTopology::Lines, 0);
    return item;
}

Ref<RenderItem> SelectionHighlighter::BuildFaceMesh(Ref<EditableMesh> mesh)
{
    Ref<RenderItem> item = TakeItem(mesh, faceMaterial);
    std::vector<int32_t> triangles;
    // Each triangle corner gets its own vertex, even where faces share one, which is why plain
    // sequential indices suffice. Two selected quads of two triangles each give 12 vertices and
    // indices 0 to 11.
    for (int32_t faceIndex : *mesh->selectedFaceIndices)
        for (int32_t vertex : *(*mesh->faces)[faceIndex]->triangles)
            triangles.push_back(vertex);
    const int32_t count = int32_t(triangles.size());
    Ref<Vector3Array> points(Vector3Array::New(count));
    for (int32_t k = 0; k < count; ++k)
        (*points)[k] = (*mesh->positions)[triangles[size_t(k)]];
    // The item is returned even when refused, so the caller can list it without a null check.
    if (!WithinVertexCap(count))
        return item;
    Ref<ME::Mesh> display = item->mesh;
    display->set_vertices(points);
    display->set_normals(points);
    display->set_uv(Ref<Vector2Array>(Vector2Array::New(count)));
    display->set_triangles(SequentialIndices(count));
    return item;
}

Ref<RenderItem> SelectionHighlighter::BuildVertexMesh(Ref<EditableMesh> mesh)
{
    Ref<RenderItem> item = TakeItem(mesh, vertexMaterial);
    const int32_t groups = mesh->positionGroups->GetLength();
    std::vector<int32_t> selected(mesh->selectedVertices->begin(), mesh->selectedVertices->end());
    // Selection is widened from vertices to position groups: selecting any one member marks the
    // group's square as selected.
    const std::vector<int32_t> selectedGroups =
        VertexGroupOps::GroupIndicesOf(VertexGroupOps::ToLookup(mesh->positionGroups), selected);
    std::vector<bool> isSelected(size_t(groups), false);
    for (int32_t group : selectedGroups)
        isSelected.at(size_t(group)) = true;
    // Four vertices per group make 16,383 groups (65,532 vertices) the largest that passes; 16,384
    // groups would need 65,536.
    if (!WithinVertexCap(4 * groups))
        return item;

    Ref<Vector3Array> vertices(Vector3Array::New(4 * groups));
    Ref<Vector3Array> normals(Vector3Array::New(4 * groups));
    Ref<Vector2Array> uv(Vector2Array::New(4 * groups));
    Ref<Vector2Array> corners(Vector2Array::New(4 * groups));
    Ref<ColorArray> colors(ColorArray::New(4 * groups));
    Ref<IndexArray> triangles(IndexArray::New(6 * groups));
    const ME::Vector2 kUv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const ME::Vector2 kCorner[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // The two triangles share the diagonal from corner 1 to corner 2 and wind the same way, so
    // both face the same side.
    static constexpr int32_t kQuad[6] = {0, 1, 2, 1, 3, 2};
    for (int32_t i = 0; i < groups; ++i)
    {
        // The square's four vertices coincide at the group's position, so the mesh has no area of
        // its own; the corner signs sent as uv2 are what distinguish them by direction.
        const int32_t k = 4 * i;
        const ME::Vector3 at = FirstMemberPosition(mesh, i);
        const bool chosen = isSelected[size_t(i)];
        for (int32_t c = 0; c < 4; ++c)
        {
            (*vertices)[k + c] = at;
            (*uv)[k + c] = kUv[c];
            (*corners)[k + c] = kCorner[c];
            // Normal x marks a selected square for the shader.
            (*normals)[k + c] = ME::Vector3{chosen ? 0.1f : 0.0f, 0.0f, 1.0f};
            (*colors)[k + c] = chosen ? selectedVertexColor : vertexColor;
        }
        // For i = 2, k is 8 and index slots 12 to 17 receive 8, 9, 10, 9, 11, 10.
        for (int32_t t = 0; t < 6; ++t)
            (*triangles)[6 * i + t] = k + kQuad[t];
    }
    Ref<ME::Mesh> display = item->mesh;
    display->set_vertices(vertices);
    display->set_normals(normals);
    display->set_uv(uv);
    display->set_uv2(corners);
    display->set_colors(colors);
    display->set_triangles(triangles);
    return item;
}

// All five values are read before any material is touched, so a failed read leaves the materials
// as they were, though fields read earlier keep their new values.
void SelectionHighlighter::LoadColors(Ref<HighlightPreferences> source)
{
    faceColor = Unboxed<Color>(source, "faceColor");
    edgeModeColor = Unboxed<Color>(source, "edgeModeColor");
    selectedVertexColor = Unboxed<Color>(source, "selectedVertexColor");
    vertexColor = Unboxed<Color>(source, "vertexColor");
    vertexHandleSize = Unboxed<float>(source, "vertexHandleSize");
    // The edge material returns to the wireframe colour; the edge-mode colour takes effect at the
    // next Rebuild in that mode, as do the colours stored in the vertex squares.
    edgeMaterial->SetColor(Text(kColorProperty), wireframeColor);
    faceMaterial->SetColor(Text(kColorProperty), faceColor);
    vertexMaterial->SetColor(Text(kColorProperty), vertexColor);
    vertexMaterial->SetFloat(Text(kSizeProperty), 4.0f * vertexHandleSize);
}

Ref<SelectionHighlighter::IndexArray> SelectionHighlighter::SequentialIndices(int32_t n)
{
    // A negative n yields an empty array and skips the loop.
    Ref<IndexArray> indices(IndexArray::New(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i)
        (*indices)[i] = i;
    return indices;
}
} // namespace Kits::MeshModelling
