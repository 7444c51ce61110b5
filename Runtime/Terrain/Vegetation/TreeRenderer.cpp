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
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kHiddenRuntimeObject = 61;
constexpr float kPi = 3.14159265358979f;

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

const TreeRendererNames& Names()
{
    static const TreeRendererNames names;
    return names;
}

Shader* FindShaderByName(const char* name)
{
    if (ScriptMapper* mapper = GetScriptMapperManager())
        return mapper->FindShader(name);
    return ScriptMapper::FindShaderInGlobalMap(name);
}

Vector3f WorldOf(const TreeInstance& tree, const Vector3f& position, const Vector3f& size)
{
    return position + Vector3f(tree.position.x * size.x, tree.position.y * size.y, tree.position.z * size.z);
}

void SetVector(ShaderPropertySheet& sheet, int32_t id, float x, float y, float z, float w, bool colour = false)
{
    const float value[4] = {x, y, z, w};
    sheet.SetVector(id, value, colour);
}
} // namespace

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
    if (std::fabs(distances.crossFade) <= 1e-6f)
        return 1.0f;
    const float t = std::clamp((distances.meshDistance - horizontalDistance) / distances.crossFade, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

MeshTreeValues ComputeMeshTreeValues(const TreeInstance& tree, const TreeDatabase::Prototype& record,
                                     const Vector3f& world, float fade, const Vector3f& cameraForward, float squash,
                                     const Vector4f& wind, float time)
{
    MeshTreeValues values;
    const float n = std::sqrt(wind.x * wind.x + wind.z * wind.z);
    Vector3f axis(wind.z, 0.0f, 1.0f);
    float magnitude = 0.0f;
    if (n > 1e-5f)
    {
        axis = Vector3f(wind.z / n, 0.0f, -wind.x / n);
        magnitude = n;
    }
    const float a = PerlinNoise2D(world.x * 0.22f - time * 4.7f, world.x * 9.005f);
    const float b = PerlinNoise2D(world.z * 0.22f - time * 4.3f, world.z * 9.005f);
    const float k = fade * record.bendFactor;
    const float e = k * (kPi / 180.0f) * wind.w;
    const Quaternionf q1 =
        EulerToQuaternion(Vector3f((a + 0.69f) / 1.483f * 0.7f * e, 0.0f, (b + 0.69f) / 1.483f * 0.5f * e),
                          kRotationOrderZXY);
    const float beta = k * 7.0f * (kPi / 180.0f) * magnitude;
    const float s = std::sin(beta * 0.5f);
    const Quaternionf q2(axis.x * s, axis.y * s, axis.z * s, std::cos(beta * 0.5f));
    QuaternionToMatrix(q2 * q1, values.bend);
    const ColorRGBA32& c = tree.color;
    const ColorRGBA32& l = tree.lightmapColor;
    values.color = ColorRGBAf(float((c.r * (l.r + 1)) >> 8) / 255.0f, float((c.g * (l.g + 1)) >> 8) / 255.0f,
                              float((c.b * (l.b + 1)) >> 8) / 255.0f, float((c.a * (l.a + 1)) >> 8) / 255.0f);
    const float w = tree.widthScale;
    const float h = tree.heightScale;
    values.scale = Vector4f(w * record.scale.x, h * record.scale.y, w * record.scale.z, 1.0f);
    values.squashPlane = Vector4f(cameraForward.x, cameraForward.y, cameraForward.z, record.treeWidth * w * 0.5f * squash);
    values.squashAmount = fade + (1.0f - fade) * 0.04f;
    values.wind = wind;
    return values;
}

TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition)
    : m_BillboardProperties(kMemTerrain), m_TerrainPosition(terrainPosition)
{
    database.RefreshPrototypesIfDirty();
    if (!database.HasUsablePrototype())
        return;
    m_Database = &database;
    m_TerrainSize = database.GetOwner() != nullptr ? database.GetOwner()->GetHeightmap().GetSize() : Vector3f(0, 0, 0);
    m_Imposters = new TreeImposterAtlas(database);
    Shader* shader = FindShaderByName("Hidden/TerrainEngine/BillboardTree");
    if (shader == nullptr)
    {
        LogMessage("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in "
                   "Graphics settings.",
                   0, __FILE__, __LINE__, kLogError, 0, 0, 0);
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
}

TreeRenderer::~TreeRenderer()
{
    for (ShaderPropertySheet* sheet : m_MeshTreeSheets)
        delete sheet;
    ReleaseBillboardMeshes();
    m_BillboardMaterial.Destroy();
    delete m_Imposters;
    delete m_BillboardTree;
}

void TreeRenderer::ReloadTrees()
{
    if (m_Database == nullptr)
        return;
    ReleaseBillboardMeshes();
    delete m_BillboardTree;
    m_BillboardTree = BuildBillboardTree(*m_Database, m_TerrainPosition, m_TerrainSize, kTreesPerBillboardLeaf);
    m_VisibleNodes.clear();
    m_VisibleMeshTrees.clear();
}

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
}

const ShaderPropertySheet* TreeRenderer::GetMeshTreeProperties(int32_t instance) const
{
    return instance >= 0 && size_t(instance) < m_MeshTreeSheets.size() ? m_MeshTreeSheets[size_t(instance)] : nullptr;
}

Mirel::Material* TreeRenderer::GetBillboardMaterial() const
{
    return m_BillboardMaterial.Get();
}

void TreeRenderer::DrawBillboardMesh(Camera& camera, Mesh& mesh)
{
    Mirel::Material* material = m_BillboardMaterial.Get();
    if (material == nullptr)
        return;
    MeshIntermediateRenderer* renderer =
        CreateMeshIntermediateRenderer(Matrix4x4f::Identity(), &mesh, PPtr<Mirel::Material>(material->GetInstanceID()),
                                       m_Layer, kShadowCastingOn, true, 0, &camera);
    if (renderer != nullptr)
        renderer->SetPropertyBlock(m_BillboardProperties);
}

void TreeRenderer::SetBillboardCameraProperties(Camera& camera, float value)
{
    if (m_Imposters == nullptr || !m_Imposters->IsSupported())
        return;
    const TreeRendererNames& names = Names();
    m_BillboardProperties.Clear(true);
    m_BillboardProperties.Reserve(5);
    const Matrix4x4f& m = m_Imposters->GetCameraToWorld();
    float a = 0.0f;
    float q = 0.0f;
    m_Imposters->GetSquash(a, q);
    const Vector3f position = camera.GetPosition();
    SetVector(m_BillboardProperties, names.cameraRight.index, m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), 0.0f);
    SetVector(m_BillboardProperties, names.cameraUp.index, m.Get(0, 1), m.Get(1, 1), m.Get(2, 1), q);
    SetVector(m_BillboardProperties, names.cameraFront.index, m.Get(0, 2), m.Get(1, 2), m.Get(2, 2), 0.0f);
    SetVector(m_BillboardProperties, names.cameraPos.index, position.x, position.y, position.z, a);
    SetVector(m_BillboardProperties, names.distances.index, value, 0.0f, 0.0f, 0.0f);
    m_BillboardProperties.ComputeHash();
}

void TreeRenderer::Render(Camera& camera, const dynamic_array<Light*>& lights, int32_t layer, float treeDistance,
                          float billboardDistance, float crossFadeLength)
{
    if (m_Database == nullptr)
        return;
    m_Layer = layer;
    Plane planes[6];
    ExtractFrustumPlanes(camera.GetWorldToClipMatrix(), planes);
    if (m_BillboardTree == nullptr)
    {
        m_VisibleMeshTrees.clear();
        return;
    }
    const TreeDistances distances = ComputeTreeDistances(treeDistance, billboardDistance, crossFadeLength);
    const float M2 = distances.meshDistance * distances.meshDistance;
    const float D2 = treeDistance * treeDistance;
    const Vector3f cameraPosition = camera.GetPosition();
    const Transform* cameraTransform =
        camera.GetGameObjectPtr() != nullptr ? camera.GetGameObject().GetTransformPtr() : nullptr;
    const Vector3f forward =
        cameraTransform != nullptr ? cameraTransform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    const int32_t colorSpace = GetActiveColorSpace();
    if (colorSpace != m_ColorSpace)
    {
        m_ColorSpace = colorSpace;
        ReleaseBillboardMeshes();
    }
    // Nodes drawn last frame are released after the traversal unless drawn again.
    m_PreviousNodes.swap(m_VisibleNodes);
    m_VisibleNodes.clear();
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
    std::sort(m_Individual.begin(), m_Individual.end(), [&instances](int32_t a, int32_t b) {
        return instances[size_t(a)].distance > instances[size_t(b)].distance;
    });

    // Tree lights: the first four directional lights of the layer.
    const TreeRendererNames& names = Names();
    ShaderPropertySheet& globals = GetGlobalShaderPassContext().properties;
    const size_t lit = std::min<size_t>(lights.size(), 4);
    for (size_t i = 0; i < 4; ++i)
    {
        if (i < lit)
        {
            const Light& light = *lights[i];
            const Transform* transform =
                light.GetGameObjectPtr() != nullptr ? light.GetGameObject().GetTransformPtr() : nullptr;
            const Vector3f f = transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
            SetVector(globals, names.lightDirections[i].index, -f.x, -f.y, -f.z, 0.0f);
            const ColorRGBAf& color = light.GetColor();
            const float intensity = light.GetIntensity();
            SetVector(globals, names.lightColors[i].index, color.r * intensity, color.g * intensity,
                      color.b * intensity, color.a * intensity, true);
        }
        else
        {
            SetVector(globals, names.lightColors[i].index, 0.0f, 0.0f, 0.0f, 0.0f, true);
        }
    }

    // Billboards of this frame.
    Mirel::Material* billboardMaterial = m_BillboardMaterial.Get();
    if (m_Imposters != nullptr && m_Imposters->IsSupported() && m_Imposters->Update(camera) &&
        billboardMaterial != nullptr && billboardMaterial->HasProperty(names.mainTex.index))
        billboardMaterial->SetTexture(names.mainTex.index, m_Imposters->GetCurrentTexture());
    SetBillboardCameraProperties(camera, D2);
    for (TreeBillboardNode* node : m_VisibleNodes)
        for (const KeptObject<Mesh>& mesh : node->meshes)
            if (Mesh* live = mesh.Get())
                DrawBillboardMesh(camera, *live);
    if (!m_Individual.empty())
    {
        BuildBillboardMeshes(m_InstanceBillboardMeshes, *m_Database, setting, m_Individual.data(), m_Individual.size(),
                             true);
        for (const KeptObject<Mesh>& mesh : m_InstanceBillboardMeshes)
            if (Mesh* live = mesh.Get())
                DrawBillboardMesh(camera, *live);
    }

    // Mesh trees nearer than the mesh distance.
    float a = 0.0f;
    float squash = 0.1f;
    if (m_Imposters != nullptr)
        m_Imposters->GetSquash(a, squash);
    if (m_MeshTreeSheets.size() < instances.size())
        m_MeshTreeSheets.resize(instances.size(), nullptr);
    const auto& records = m_Database->GetRuntimePrototypes();
    const TimeManager* time = GetTimeManager();
    const float now = time != nullptr ? float(time->GetCurTime()) : 0.0f;
    size_t kept = 0;
    for (const int32_t j : m_VisibleMeshTrees)
    {
        const TreeInstance& tree = instances[size_t(j)];
        if (tree.distance >= M2 || tree.widthScale == 0.0f || tree.heightScale == 0.0f)
            continue;
        const TreeDatabase::Prototype& record = records[size_t(tree.index)];
        Object* object = DereferenceInstanceID(record.mesh);
        Mesh* mesh = object != nullptr && IsDerivedFrom(*object, Mesh::kClassID) ? static_cast<Mesh*>(object) : nullptr;
        if (mesh == nullptr)
            continue;
        m_VisibleMeshTrees[kept++] = j;
        const Vector3f W = WorldOf(tree, m_TerrainPosition, m_TerrainSize);
        const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
        const AABB local(Vector3f(record.centre.x * scale.x, record.centre.y * scale.y, record.centre.z * scale.z),
                         Vector3f(record.extents.x * scale.x, record.extents.y * scale.y, record.extents.z * scale.z));
        const Vector4f wind = ComputeWindForceAt(AABB(W + local.m_Center, local.m_Extent));
        const float fade = ComputeTreeFade(distances, std::sqrt(tree.distance));
        const MeshTreeValues values = ComputeMeshTreeValues(tree, record, W, fade, forward, squash, wind, now);
        ShaderPropertySheet*& sheet = m_MeshTreeSheets[size_t(j)];
        if (sheet == nullptr)
            sheet = new ShaderPropertySheet(kMemTerrain);
        sheet->Clear(true);
        sheet->Reserve(6);
        sheet->SetMatrix(names.bendTree.index, values.bend);
        SetVector(*sheet, names.instanceColor.index, values.color.r, values.color.g, values.color.b, values.color.a, true);
        SetVector(*sheet, names.instanceScale.index, values.scale.x, values.scale.y, values.scale.z, values.scale.w);
        SetVector(*sheet, names.squashPlane.index, values.squashPlane.x, values.squashPlane.y, values.squashPlane.z,
                  values.squashPlane.w);
        sheet->SetFloat(names.squashAmount.index, false, values.squashAmount);
        SetVector(*sheet, names.wind.index, values.wind.x, values.wind.y, values.wind.z, values.wind.w);
        sheet->ComputeHash();
        Matrix4x4f matrix;
        matrix.SetTranslate(W);
        const uint8_t shadows = fade >= 1.0f ? kShadowCastingOn : kShadowCastingOff;
        for (size_t i = 0; i < record.materials.size(); ++i)
        {
            const Mirel::Material* material = record.materials[i].Get();
            MeshIntermediateRenderer* renderer = CreateMeshIntermediateRenderer(
                matrix, mesh, PPtr<Mirel::Material>(material != nullptr ? material->GetInstanceID() : 0), layer, shadows,
                fade >= 1.0f, int32_t(i), &camera);
            if (renderer == nullptr)
                break;
            renderer->SetPropertyBlock(*sheet);
        }
    }
    m_VisibleMeshTrees.resize(kept);
}
