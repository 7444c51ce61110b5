/*
 * Draws one terrain's trees for one camera, as billboards it queues itself and as mesh trees it
 * prepares for the camera's culling. Construction builds a billboard tree, an imposter atlas and a
 * pooled renderer for each instance with a usable mesh. Render culls into lists of nodes,
 * individual billboards and mesh trees, then refreshes billboard meshes and property sheets, and
 * CollectTreeRenderers copies out the mesh trees it kept. Instance indices tie these lists
 * together, with m_InstanceRenderer mapping an index to the parallel node and bounds arrays. After
 * the instances change, ReloadTrees must run before the next Render, as the stored indices refer
 * to the old ones.
 */
#include "Runtime/Terrain/Vegetation/TreeRenderer.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/Renderers/WindZone.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/MeshBatch/MeshIntermediateRenderer.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Vegetation/TreeBillboards.h"
#include "Runtime/Terrain/Vegetation/TreeImposterAtlas.h"
#include "Runtime/Terrain/Vegetation/TreeInstanceRenderer.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/PoolAllocator.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kHiddenRuntimeObject = 61;
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kRendererPoolPageBytes = 8192;

struct TreeRendererNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName cameraRight{"_TreeBillboardCameraRight"};
    FastPropertyName cameraUp{"_TreeBillboardCameraUp"};
    FastPropertyName cameraFront{"_TreeBillboardCameraFront"};
    FastPropertyName cameraPos{"_TreeBillboardCameraPos"};
    FastPropertyName distances{"_TreeBillboardDistances"};
    FastPropertyName bendTree{"_TerrainEngineBendTree"};
    FastPropertyName instanceColor{"_TreeInstanceColor"};
    FastPropertyName instanceScale{"_TreeInstanceScale"};
    FastPropertyName squashPlane{"_SquashPlaneNormal"};
    FastPropertyName squashAmount{"_SquashAmount"};
    FastPropertyName wind{"_Wind"};
    FastPropertyName lightDirections[4] = {FastPropertyName("_TerrainTreeLightDirections0"),
                                           FastPropertyName("_TerrainTreeLightDirections1"),
                                           FastPropertyName("_TerrainTreeLightDirections2"),
                                           FastPropertyName("_TerrainTreeLightDirections3")};
    FastPropertyName lightColors[4] = {FastPropertyName("_TerrainTreeLightColors0"),
                                       FastPropertyName("_TerrainTreeLightColors1"),
                                       FastPropertyName("_TerrainTreeLightColors2"),
                                       FastPropertyName("_TerrainTreeLightColors3")};
};

// Constructed on the first call and not during static initialisation, where the order between
// source files is not defined.
const TreeRendererNames& Names()
{
    static const TreeRendererNames names;
    return names;
}

// When a manager exists its answer is final, even a null one; the global map is asked only when
// there is no manager.
Shader* FindShaderByName(const char* name)
{
    if (ScriptMapper* mapper = GetScriptMapperManager())
        return mapper->FindShader(name);
    return ScriptMapper::FindShaderInGlobalMap(name);
}

// Tree positions are fractions of the terrain's size: with the terrain at x = 100, a size of 1000
// and a stored x of 0.25, the tree stands at x = 350.
Vector3f WorldOf(const TreeInstance& tree, const Vector3f& position, const Vector3f& size)
{
    return position + Vector3f(tree.position.x * size.x, tree.position.y * size.y, tree.position.z * size.z);
}

// The class is checked before the cast, so an id that resolves to nothing or to an object of
// another class gives null, which callers take as no mesh.
Mesh* ResolveMesh(int32_t instanceID)
{
    Object* object = DereferenceInstanceID(instanceID);
    return object != nullptr && IsDerivedFrom(*object, Mesh::kClassID) ? static_cast<Mesh*>(object) : nullptr;
}

void SetVector(ShaderPropertySheet& sheet, int32_t id, float x, float y, float z, float w, bool colour = false)
{
    const float value[4] = {x, y, z, w};
    sheet.SetVector(id, value, colour);
}
} // namespace

// Keeps the mesh distance within the tree distance by cutting the cross-fade to the room that is
// left. Tree distance 2000, billboard distance 50 and fade 5 give 50, 5 and 55; with a tree
// distance of 52 only 2 remain for the fade and meshes end at 52. A negative length counts as no
// fade.
TreeDistances ComputeTreeDistances(float treeDistance, float billboardDistance, float crossFadeLength)
{
    TreeDistances d;
    d.billboardStart = std::min(treeDistance, billboardDistance);
    d.crossFade = crossFadeLength < 0.0f ? 0.0f : std::min(crossFadeLength, treeDistance - d.billboardStart);
    d.meshDistance = d.billboardStart + d.crossFade;
    return d;
}

float ComputeTreeFade(const TreeDistances& distances, float horizontalDistance)
{
    // Without a cross-fade the division below would be by zero. Render drops trees at or past the
    // mesh distance, so those that remain are shown in full.
    if (std::fabs(distances.crossFade) <= 1e-6f)
        return 1.0f;
    // With billboards from 50 and meshes up to 55, a tree at 54 has t = 0.2 and a fade of 0.04 *
    // 2.6 = 0.104. The clamp gives nearer trees exactly 1, which Render tests for when it sets the
    // shadows.
    const float t = std::clamp((distances.meshDistance - horizontalDistance) / distances.crossFade, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Depends on its arguments alone; Render copies the result into the tree's sheet. The bend joins a
// noisy flutter and a steady lean, both scaled by the fade, so a tree stands straight by the time
// its billboard takes over.
MeshTreeValues ComputeMeshTreeValues(const TreeInstance& tree, const TreeDatabase::Prototype& record,
                                     const Vector3f& world, float fade, const Vector3f& cameraForward, float squash,
                                     const Vector4f& wind, float time)
{
    MeshTreeValues values;
    const float n = std::sqrt(wind.x * wind.x + wind.z * wind.z);
    Vector3f axis(wind.z, 0.0f, 1.0f);
    float magnitude = 0.0f;
    // Below this strength the wind has no usable direction and the division by n would be
    // unstable. The magnitude stays 0, which makes the lean's angle 0, so the starting axis has no
    // effect.
    if (n > 1e-5f)
    {
        // A horizontal axis at right angles to the wind, so that turning about it tips the tree
        // downwind: wind along +x gives the axis (0, 0, -1), and a positive angle moves the top
        // towards +x.
        axis = Vector3f(wind.z / n, 0.0f, -wind.x / n);
        magnitude = n;
    }
    // Time scrolls the noise along its first coordinate and the tree's position feeds both, so
    // trees in different places sway out of step.
    const float a = PerlinNoise2D(world.x * 0.22f - time * 4.7f, world.x * 9.005f);
    const float b = PerlinNoise2D(world.z * 0.22f - time * 4.3f, world.z * 9.005f);
    const float k = fade * record.bendFactor;
    const float e = k * (kPi / 180.0f) * wind.w;
    // The offset and divisor map noise from -0.69 to 0.793 onto 0 to 1. At the upper end the tree
    // turns by 0.7 of e about x and 0.5 of e about z, where e is wind.w taken as degrees and
    // scaled by k.
    const Quaternionf q1 =
        EulerToQuaternion(Vector3f((a + 0.69f) / 1.483f * 0.7f * e, 0.0f, (b + 0.69f) / 1.483f * 0.5f * e),
                          kRotationOrderZXY);
    // At full fade and a bend factor of 1 this is 7 degrees for each unit of wind strength. The
    // quaternion below is built from half the angle.
    const float beta = k * 7.0f * (kPi / 180.0f) * magnitude;
    const float s = std::sin(beta * 0.5f);
    const Quaternionf q2(axis.x * s, axis.y * s, axis.z * s, std::cos(beta * 0.5f));
    // The flutter applies first and the lean after it. Rotations do not commute, so swapping the
    // factors would change the pose.
    QuaternionToMatrix(q2 * q1, values.bend);
    const ColorRGBA32& c = tree.color;
    const ColorRGBA32& l = tree.lightmapColor;
    // Multiplies tint and lightmap colour in integers. Adding 1 lets a lightmap value of 255 leave
    // the tint as it is, since 255 * 256 >> 8 = 255; a value of 127 turns 255 into 127, and 0
    // gives 0.
    values.color = ColorRGBAf(float((c.r * (l.r + 1)) >> 8) / 255.0f, float((c.g * (l.g + 1)) >> 8) / 255.0f,
                              float((c.b * (l.b + 1)) >> 8) / 255.0f, float((c.a * (l.a + 1)) >> 8) / 255.0f);
    const float w = tree.widthScale;
    const float h = tree.heightScale;
    values.scale = Vector4f(w * record.scale.x, h * record.scale.y, w * record.scale.z, 1.0f);
    // The first three parts hold the plane's normal, the camera's forward direction, and w holds
    // half the scaled tree width times the squash factor.
    values.squashPlane = Vector4f(cameraForward.x, cameraForward.y, cameraForward.z, record.treeWidth * w * 0.5f * squash);
    // Runs from 1 at full fade down to 0.04, so the value never reaches 0; a fade of 0.5 gives
    // 0.52.
    values.squashAmount = fade + (1.0f - fade) * 0.04f;
    values.wind = wind;
    return values;
}

// The property sheet is made before the early return because the destructor and
// GetBillboardProperties use it without a check. m_Database is set only past that return, so null
// marks an empty renderer, which Render and ReloadTrees leave alone.
TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition)
    : m_BillboardProperties(MIREL_NEW(ShaderPropertySheet, kMemTerrain, kMemTerrain)), m_TerrainPosition(terrainPosition)
{
    database.RefreshPrototypesIfDirty();
    if (!database.HasUsablePrototype())
        return;
    m_Database = &database;
    // Without an owner the size is zero, and WorldOf then puts every tree at the terrain's own
    // position.
    m_TerrainSize = database.GetOwner() != nullptr ? database.GetOwner()->GetHeightmap().GetSize() : Vector3f(0, 0, 0);
    m_Imposters = new TreeImposterAtlas(database);
    Shader* shader = FindShaderByName("Hidden/TerrainEngine/BillboardTree");
    if (shader == nullptr)
    {
        LogMessage("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in "
                   "Graphics settings.",
                   0, __FILE__, __LINE__, kLogError, 0, 0, 0);
        // If this lookup fails too, the billboard material stays null and DrawBillboardMesh queues
        // nothing; mesh trees do not depend on it.
        shader = FindShaderByName("Diffuse");
    }
    if (shader != nullptr)
    {
        Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, kHiddenRuntimeObject);
        m_BillboardMaterial.Reset(material);
        if (material->HasProperty(Names().mainTex.index))
            material->SetTexture(Names().mainTex.index, m_Imposters->GetCurrentTexture());
    }
    m_BillboardTree = BuildBillboardTree(database, m_TerrainPosition, m_TerrainSize, kTreesPerBillboardLeaf);
    CreateInstanceRenderers();
}

// The order matters. Renderers live in the pool's blocks, so they go before the pool, and
// ReleaseBillboardMeshes follows pointers into the billboard tree, so it runs before that tree is
// deleted.
TreeRenderer::~TreeRenderer()
{
    DestroyInstanceRenderers();
    if (m_RendererPool != nullptr)
        MIREL_DELETE(m_RendererPool, kMemTerrain);
    ReleaseBillboardMeshes();
    m_BillboardMaterial.Destroy();
    delete m_Imposters;
    delete m_BillboardTree;
    m_BillboardProperties->Release();
}

// The pointer leads into the database's own array, so it should not be kept across a change of the
// prototypes.
const TreeDatabase::Prototype* TreeRenderer::GetPrototypeRecord(int32_t prototype) const
{
    if (m_Database == nullptr)
        return nullptr;
    const auto& records = m_Database->GetRuntimePrototypes();
    return prototype >= 0 && size_t(prototype) < records.size() ? &records[size_t(prototype)] : nullptr;
}

// Expects empty node and bounds arrays, which Render ensures by calling DestroyInstanceRenderers
// first. Instances with an index out of range, an unusable prototype or no mesh keep -1, and later
// code reads that as having no mesh tree.
void TreeRenderer::CreateInstanceRenderers()
{
    if (!m_Database->HasUsablePrototype())
        return;
    const auto& records = m_Database->GetRuntimePrototypes();
    m_PrototypeMeshes.assign(records.size(), nullptr);
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].usable != 0)
            m_PrototypeMeshes[i] = ResolveMesh(records[i].mesh);
    const auto& instances = m_Database->GetInstances();
    m_InstanceRenderer.assign(instances.size(), -1);
    m_MeshTreeNodes.reserve(instances.size());
    m_MeshTreeBounds.reserve(instances.size());
    for (size_t j = 0; j < instances.size(); ++j)
    {
        const int32_t prototype = instances[j].index;
        if (prototype < 0 || size_t(prototype) >= records.size() || records[size_t(prototype)].usable == 0)
            continue;
        if (Mesh* mesh = m_PrototypeMeshes[size_t(prototype)])
            CreateMeshTreeRenderer(int32_t(j), *mesh);
    }
}

void TreeRenderer::CreateMeshTreeRenderer(int32_t instance, Mesh& mesh)
{
    if (m_RendererPool == nullptr)
        m_RendererPool = MIREL_NEW(PoolAllocator, kMemTerrain, uint32_t(sizeof(LegacyTreeInstanceRenderer)),
                                   kRendererPoolPageBytes, kMemTerrain);
    void* block = m_RendererPool->Allocate();
    if (block == nullptr)
        return;
    const TreeInstance& tree = m_Database->GetInstances()[size_t(instance)];
    const TreeDatabase::Prototype& record = m_Database->GetRuntimePrototypes()[size_t(tree.index)];
    // Taken before the push, so it names the entry that the two pushes at the end will fill; both
    // arrays must grow together. A failed allocation returns earlier and leaves the instance at
    // -1.
    m_InstanceRenderer[size_t(instance)] = int32_t(m_MeshTreeNodes.size());
    // The matrix carries the position only. The tree's own scale goes into the bounds here and
    // reaches the shader through the property sheet in Render.
    Matrix4x4f matrix;
    matrix.SetTranslate(WorldOf(tree, m_TerrainPosition, m_TerrainSize));
    const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
    const AABB local(Vector3f(record.centre.x * scale.x, record.centre.y * scale.y, record.centre.z * scale.z),
                     Vector3f(record.extents.x * scale.x, record.extents.y * scale.y, record.extents.z * scale.z));
    auto* renderer = new (block) LegacyTreeInstanceRenderer(*this, instance, tree.index, &mesh);
    renderer->Initialize(matrix, local, PPtr<Mirel::Material>(0), 0, kShadowCastingOn, true);
    renderer->GetWritableProperties();
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    // A tree with no width or height has nothing to show, but it keeps its entry so that indices
    // and entries still match.
    node.disabled = tree.widthScale == 0.0f || tree.heightScale == 0.0f ? 1 : 0;
    m_MeshTreeNodes.push_back(node);
    m_MeshTreeBounds.push_back(renderer->GetTransformInfo().worldAABB);
}

// The renderers were constructed in place, so each destructor is called by hand before its block
// goes back. The pool stays for the next build. It may still be null when no mesh tree was ever
// made, but then there are no nodes and the loop does not run.
void TreeRenderer::DestroyInstanceRenderers()
{
    m_InstanceRenderer.clear();
    for (SceneNode& node : m_MeshTreeNodes)
    {
        auto* renderer = static_cast<LegacyTreeInstanceRenderer*>(node.renderer);
        renderer->~LegacyTreeInstanceRenderer();
        m_RendererPool->Deallocate(renderer);
    }
    m_MeshTreeNodes.clear();
    m_MeshTreeBounds.clear();
    m_PrototypeMeshes.clear();
}

// Called on each Render that does not rebuild. Only when a resolved pointer differs from the
// stored one are the trees walked.
void TreeRenderer::RefreshPrototypeMeshes()
{
    const auto& records = m_Database->GetRuntimePrototypes();
    bool changed = false;
    for (size_t i = 0; i < m_PrototypeMeshes.size() && i < records.size(); ++i)
    {
        Mesh* mesh = records[i].usable != 0 ? ResolveMesh(records[i].mesh) : nullptr;
        if (mesh != m_PrototypeMeshes[i])
        {
            m_PrototypeMeshes[i] = mesh;
            changed = true;
        }
    }
    if (!changed)
        return;
    const auto& instances = m_Database->GetInstances();
    for (SceneNode& node : m_MeshTreeNodes)
    {
        auto* renderer = static_cast<LegacyTreeInstanceRenderer*>(node.renderer);
        // The stored instance number indexes the current array, which holds only while the
        // instances are unchanged. After ReloadTrees, Render takes the rebuild path and does not
        // come here.
        const int32_t prototype = instances[size_t(renderer->GetInstance())].index;
        renderer->SetMesh(size_t(prototype) < m_PrototypeMeshes.size() ? m_PrototypeMeshes[size_t(prototype)] : nullptr);
    }
}

// Indexes without checks, because Render has dropped every tree without a renderer from the list
// and ReloadTrees empties it.
void TreeRenderer::CollectTreeRenderers(std::vector<SceneNode>& nodes, std::vector<AABB>& bounds) const
{
    nodes.reserve(nodes.size() + m_VisibleMeshTrees.size());
    bounds.reserve(bounds.size() + m_VisibleMeshTrees.size());
    for (const int32_t j : m_VisibleMeshTrees)
    {
        const size_t entry = size_t(m_InstanceRenderer[size_t(j)]);
        nodes.push_back(m_MeshTreeNodes[entry]);
        bounds.push_back(m_MeshTreeBounds[entry]);
    }
}

LegacyTreeInstanceRenderer* TreeRenderer::GetMeshTreeRenderer(int32_t instance) const
{
    if (instance < 0 || size_t(instance) >= m_InstanceRenderer.size() || m_InstanceRenderer[size_t(instance)] < 0)
        return nullptr;
    return static_cast<LegacyTreeInstanceRenderer*>(m_MeshTreeNodes[size_t(m_InstanceRenderer[size_t(instance)])].renderer);
}

// Meshes are released first, since that walks nodes of the tree about to be deleted. The old
// instances' renderers stay until the next Render, and the emptied visible list keeps
// CollectTreeRenderers from handing them out meanwhile.
void TreeRenderer::ReloadTrees()
{
    if (m_Database == nullptr)
        return;
    ReleaseBillboardMeshes();
    delete m_BillboardTree;
    m_BillboardTree = BuildBillboardTree(*m_Database, m_TerrainPosition, m_TerrainSize, kTreesPerBillboardLeaf);
    m_VisibleNodes.clear();
    m_VisibleMeshTrees.clear();
    m_Rebuild = true;
}

// Puts the drawn nodes back to state 0, which means no meshes, and forgets the individual list so
// that its quads are built anew. The nodes must still be alive.
void TreeRenderer::ReleaseBillboardMeshes()
{
    for (TreeBillboardNode* node : m_VisibleNodes)
    {
        node->DestroyMeshes();
        node->useState = 0;
    }
    m_VisibleNodes.clear();
    for (KeptObject<Mesh>& mesh : m_InstanceBillboardMeshes)
        mesh.Destroy();
    m_InstanceBillboardMeshes.clear();
    m_BuiltIndividual.clear();
}

const ShaderPropertySheet* TreeRenderer::GetMeshTreeProperties(int32_t instance) const
{
    const LegacyTreeInstanceRenderer* renderer = GetMeshTreeRenderer(instance);
    return renderer != nullptr ? renderer->GetProperties() : nullptr;
}

Mirel::Material* TreeRenderer::GetBillboardMaterial() const
{
    return m_BillboardMaterial.Get();
}

// Drawn with the identity matrix, as the mesh builder was already given the terrain's position and
// size in its setting.
void TreeRenderer::DrawBillboardMesh(Camera& camera, Mesh& mesh)
{
    Mirel::Material* material = m_BillboardMaterial.Get();
    if (material == nullptr)
        return;
    MeshIntermediateRenderer* renderer =
        CreateMeshIntermediateRenderer(Matrix4x4f::Identity(), &mesh, PPtr<Mirel::Material>(material->GetInstanceID()),
                                       m_Layer, kShadowCastingOn, true, 0, &camera);
    // Every billboard of the renderer shares the one sheet, rewritten only by the next Render.
    if (renderer != nullptr)
        renderer->SetCustomProperties(m_BillboardProperties);
}

// Reads the atlas's camera matrix and squash values, so Render calls it after the atlas's Update.
// Without a supported atlas the sheet is left as it was.
void TreeRenderer::SetBillboardCameraProperties(Camera& camera, float value)
{
    if (m_Imposters == nullptr || !m_Imposters->IsSupported())
        return;
    const TreeRendererNames& names = Names();
    m_BillboardProperties->Clear(true);
    m_BillboardProperties->Reserve(5);
    const Matrix4x4f& m = m_Imposters->GetCameraToWorld();
    float a = 0.0f;
    float q = 0.0f;
    m_Imposters->GetSquash(a, q);
    const Vector3f position = camera.GetPosition();
    // The first three columns of the matrix are the camera's axes. The otherwise unused w parts
    // carry the atlas's two squash values, one with the up axis and one with the position.
    SetVector(*m_BillboardProperties, names.cameraRight.index, m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), 0.0f);
    SetVector(*m_BillboardProperties, names.cameraUp.index, m.Get(0, 1), m.Get(1, 1), m.Get(2, 1), q);
    SetVector(*m_BillboardProperties, names.cameraFront.index, m.Get(0, 2), m.Get(1, 2), m.Get(2, 2), 0.0f);
    SetVector(*m_BillboardProperties, names.cameraPos.index, position.x, position.y, position.z, a);
    SetVector(*m_BillboardProperties, names.distances.index, value, 0.0f, 0.0f, 0.0f);
    // Comes after the last value is set, so that the hash covers all five.
    m_BillboardProperties->ComputeHash();
}

// Culling fills the lists that the billboard and mesh stages read, so those cannot move ahead of
// it. Mesh trees are only prepared here; the camera picks them up through CollectTreeRenderers.
void TreeRenderer::Render(Camera& camera, const dynamic_array<Light*>& lights, int32_t layer, float treeDistance,
                          float billboardDistance, float crossFadeLength)
{
    if (m_Database == nullptr)
        return;
    if (m_Rebuild)
    {
        DestroyInstanceRenderers();
        CreateInstanceRenderers();
        m_Rebuild = false;
    }
    else
        RefreshPrototypeMeshes();
    m_Layer = layer;
    Plane planes[6];
    ExtractFrustumPlanes(camera.GetWorldToClipMatrix(), planes);
    if (m_BillboardTree == nullptr)
    {
        m_VisibleMeshTrees.clear();
        return;
    }
    const TreeDistances distances = ComputeTreeDistances(treeDistance, billboardDistance, crossFadeLength);
    // Tree distances are held squared, so the limits are squared as well: a mesh distance of 55 is
    // compared as 3025.
    const float M2 = distances.meshDistance * distances.meshDistance;
    const float D2 = treeDistance * treeDistance;
    const Vector3f cameraPosition = camera.GetPosition();
    const Transform* cameraTransform =
        camera.GetGameObjectPtr() != nullptr ? camera.GetGameObject().GetTransformPtr() : nullptr;
    const Vector3f forward =
        cameraTransform != nullptr ? cameraTransform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    const int32_t colorSpace = GetActiveColorSpace();
    // Billboard meshes are built for one colour space, passed as setting.linear, so a change
    // discards them. This must come before the swap below, because the release works on
    // m_VisibleNodes.
    if (colorSpace != m_ColorSpace)
    {
        m_ColorSpace = colorSpace;
        ReleaseBillboardMeshes();
    }
    // Nodes drawn last frame are released after the traversal unless drawn again.
    m_PreviousNodes.swap(m_VisibleNodes);
    // The swap brought in the list from an earlier frame, whose nodes may have been deleted by
    // ReloadTrees since; it is emptied without following a pointer.
    m_VisibleNodes.clear();
    // State 1 means drawn and -1 means drawn last frame but not yet in this one. A node still at
    // -1 after the traversal loses its meshes and goes to 0.
    for (TreeBillboardNode* node : m_PreviousNodes)
        if (node->useState == 1)
            node->useState = -1;
    m_VisibleMeshTrees.clear();
    m_Individual.clear();
    TreeBillboardSetting setting;
    setting.position = m_TerrainPosition;
    setting.size = m_TerrainSize;
    setting.rects = m_Imposters != nullptr ? &m_Imposters->GetRects() : nullptr;
    setting.linear = colorSpace == 1;
    TreeBillboardCull cull;
    // The cull setup points at locals and at member lists, so it must not outlive this call.
    cull.planes = planes;
    cull.camera = cameraPosition;
    cull.meshDistanceSqr = M2;
    cull.treeDistanceSqr = D2;
    cull.visibleNodes = &m_VisibleNodes;
    cull.individual = &m_Individual;
    cull.meshTrees = &m_VisibleMeshTrees;
    CullBillboardTree(m_BillboardTree, cull, setting);
    for (TreeBillboardNode* node : m_PreviousNodes)
    {
        if (node->useState == -1)
        {
            node->DestroyMeshes();
            node->useState = 0;
        }
    }
    auto& instances = m_Database->GetInstances();
    // Farthest first, so nearer quads come later in the build. The order also counts in the
    // comparison with m_BuiltIndividual: two trees that trade places cause new meshes.
    std::sort(m_Individual.begin(), m_Individual.end(), [&instances](int32_t a, int32_t b) {
        return instances[size_t(a)].distance > instances[size_t(b)].distance;
    });

    // Tree lights: the first four directional lights of the layer.
    const TreeRendererNames& names = Names();
    ShaderPropertySheet& globals = GetGlobalShaderPassContext().properties;
    const size_t lit = std::min<size_t>(lights.size(), 4);
    // All four slots are visited because the sheet is global, and a skipped slot would keep the
    // light of an earlier Render.
    for (size_t i = 0; i < 4; ++i)
    {
        if (i < lit)
        {
            const Light& light = *lights[i];
            const Transform* transform =
                light.GetGameObjectPtr() != nullptr ? light.GetGameObject().GetTransformPtr() : nullptr;
            const Vector3f f = transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
            // A light shines along its forward axis, and the negated vector points back towards
            // it: one shining straight down, (0, -1, 0), is stored as (0, 1, 0).
            SetVector(globals, names.lightDirections[i].index, -f.x, -f.y, -f.z, 0.0f);
            const ColorRGBAf& color = light.GetColor();
            const float intensity = light.GetIntensity();
            SetVector(globals, names.lightColors[i].index, color.r * intensity, color.g * intensity,
                      color.b * intensity, color.a * intensity, true);
        }
        else
        {
            // Black turns the slot off, so its old direction can stay.
            SetVector(globals, names.lightColors[i].index, 0.0f, 0.0f, 0.0f, 0.0f, true);
        }
    }

    // Billboards of this frame.
    Mirel::Material* billboardMaterial = m_BillboardMaterial.Get();
    // Update stands before the material test in the condition, so the atlas follows the camera
    // even when there is no material to receive its texture.
    if (m_Imposters != nullptr && m_Imposters->IsSupported() && m_Imposters->Update(camera) &&
        billboardMaterial != nullptr && billboardMaterial->HasProperty(names.mainTex.index))
        billboardMaterial->SetTexture(names.mainTex.index, m_Imposters->GetCurrentTexture());
    SetBillboardCameraProperties(camera, D2);
    for (TreeBillboardNode* node : m_VisibleNodes)
        for (const KeptObject<Mesh>& mesh : node->meshes)
            if (Mesh* live = mesh.Get())
                DrawBillboardMesh(camera, *live);
    // With no individual billboards the old meshes stay in place undrawn, and are used again if
    // the same list returns.
    if (!m_Individual.empty())
    {
        // The same trees in the same order as the meshes hold (a still camera) need no new quads.
        const bool lost = std::any_of(m_InstanceBillboardMeshes.begin(), m_InstanceBillboardMeshes.end(),
                                      [](const KeptObject<Mesh>& mesh) { return !mesh; });
        // A mesh can also be destroyed from elsewhere while the list still matches, which is why
        // lost meshes are tested separately.
        if (m_Individual != m_BuiltIndividual || m_InstanceBillboardMeshes.empty() || lost)
        {
            BuildBillboardMeshes(m_InstanceBillboardMeshes, *m_Database, setting, m_Individual.data(),
                                 m_Individual.size(), true);
            m_BuiltIndividual = m_Individual;
        }
        for (const KeptObject<Mesh>& mesh : m_InstanceBillboardMeshes)
            if (Mesh* live = mesh.Get())
                DrawBillboardMesh(camera, *live);
    }

    // Mesh trees nearer than the mesh distance.
    float a = 0.0f;
    float squash = 0.1f;
    if (m_Imposters != nullptr)
        m_Imposters->GetSquash(a, squash);
    const auto& records = m_Database->GetRuntimePrototypes();
    const TimeManager* time = GetTimeManager();
    const float now = time != nullptr ? float(time->GetCurTime()) : 0.0f;
    size_t kept = 0;
    // Compacts the list in place, dropping trees without a renderer and trees at or past the mesh
    // distance. The write position never passes the read position, so no unread entry is
    // overwritten.
    for (const int32_t j : m_VisibleMeshTrees)
    {
        if (size_t(j) >= m_InstanceRenderer.size() || m_InstanceRenderer[size_t(j)] < 0 ||
            instances[size_t(j)].distance >= M2)
            continue;
        m_VisibleMeshTrees[kept++] = j;
    }
    m_VisibleMeshTrees.resize(kept);
    for (const int32_t j : m_VisibleMeshTrees)
    {
        const TreeInstance& tree = instances[size_t(j)];
        // Needs no range check: a renderer is made only for an instance whose prototype index is
        // valid and usable.
        const TreeDatabase::Prototype& record = records[size_t(tree.index)];
        SceneNode& node = m_MeshTreeNodes[size_t(m_InstanceRenderer[size_t(j)])];
        auto* renderer = static_cast<LegacyTreeInstanceRenderer*>(node.renderer);
        const Vector3f W = WorldOf(tree, m_TerrainPosition, m_TerrainSize);
        const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
        const Vector3f extents(record.extents.x * scale.x, record.extents.y * scale.y, record.extents.z * scale.z);
        const Vector4f wind = ComputeWindForceAt(AABB(W, extents));
        // The fade works on plain distance, so the root is taken here: 2756.25 becomes 52.5, and
        // with billboards from 50 and a fade of 5 the result is 0.5.
        const float fade = ComputeTreeFade(distances, std::sqrt(tree.distance));
        const MeshTreeValues values = ComputeMeshTreeValues(tree, record, W, fade, forward, squash, wind, now);
        ShaderPropertySheet& sheet = renderer->GetWritableProperties();
        // Refilled from empty on each frame, since wind, fade and camera change; the hash is
        // computed only after the sixth value.
        sheet.Clear(true);
        sheet.Reserve(6);
        sheet.SetMatrix(names.bendTree.index, values.bend);
        SetVector(sheet, names.instanceColor.index, values.color.r, values.color.g, values.color.b, values.color.a, true);
        SetVector(sheet, names.instanceScale.index, values.scale.x, values.scale.y, values.scale.z, values.scale.w);
        SetVector(sheet, names.squashPlane.index, values.squashPlane.x, values.squashPlane.y, values.squashPlane.z,
                  values.squashPlane.w);
        sheet.SetFloat(names.squashAmount.index, false, values.squashAmount);
        SetVector(sheet, names.wind.index, values.wind.x, values.wind.y, values.wind.z, values.wind.w);
        sheet.ComputeHash();
        // Trees in the cross-fade neither cast nor receive shadows; only a fade of exactly 1 turns
        // both on.
        const bool full = fade >= 1.0f;
        renderer->SetCastShadows(full ? kShadowCastingOn : kShadowCastingOff);
        renderer->SetReceiveShadows(full);
        // Updated on the stored node, because CollectTreeRenderers copies that node for the
        // camera.
        node.layer = layer;
    }
}
