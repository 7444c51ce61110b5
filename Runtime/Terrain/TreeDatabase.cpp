/*
 * Builds a run-time record for each stored tree prototype, keeps the tree list valid and seats
 * trees on the ground. A rebuild runs from BuildRecords through Prototype::Set, which checks the
 * prefab and measures its mesh, to SetupMaterial for each material slot. Records and stored
 * prototypes share one index, the one a tree carries. After MarkPrototypesDirty the records are
 * stale until RefreshPrototypesIfDirty or RefreshPrototypes has run. Marking, refreshing and
 * reseating notify the owner's users, while ValidateTrees alone notifies nobody.
 */
#include "Runtime/Terrain/TreeDatabase.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

namespace
{
constexpr uint32_t kHiddenRuntimeObject = 61;

struct TreePropertyNames
{
    FastPropertyName color{"_Color"};
    FastPropertyName cutoff{"_Cutoff"};
    FastPropertyName halfOverCutoff{"_HalfOverCutoff"};
    FastPropertyName bendTree{"_TerrainEngineBendTree"};
};

// Built on the first call, so no property name is constructed during static initialisation. C++
// runs that construction once even when threads race for it.
const TreePropertyNames& Names()
{
    static const TreePropertyNames names;
    return names;
}

// The format must hold exactly one %s, which takes the prefab's name. Text beyond 511 characters
// is cut.
void WarnAboutTree(const GameObject& prefab, const char* format)
{
    char message[512];
    std::snprintf(message, sizeof(message), format, prefab.GetName());
    LogMessage(message, 0, __FILE__, __LINE__, kLogScriptingWarning, prefab.GetInstanceID(), 0, 0);
}

} // namespace

// The members take their defaults first, so the assignment finds no materials of its own to
// destroy.
TreeDatabase::Prototype::Prototype(Prototype&& other) noexcept
{
    *this = std::move(other);
}

TreeDatabase::Prototype& TreeDatabase::Prototype::operator=(Prototype&& other) noexcept
{
    if (this == &other)
        return *this;
    // The copies held so far go before their lists are overwritten; afterwards nothing here would
    // refer to them.
    DestroyMaterials();
    prefab = other.prefab;
    usable = other.usable;
    mesh = other.mesh;
    centre = other.centre;
    extents = other.extents;
    scale = other.scale;
    halfOverCutoff = std::move(other.halfOverCutoff);
    materials = std::move(other.materials);
    colors = std::move(other.colors);
    imposterMaterials = std::move(other.imposterMaterials);
    // A moved-from std::vector is promised to be valid, not empty. Clearing makes sure the other
    // record's destructor finds none of the copies that now belong to this one.
    other.materials.clear();
    other.imposterMaterials.clear();
    treeHeight = other.treeHeight;
    treeVisibleHeight = other.treeVisibleHeight;
    treeWidth = other.treeWidth;
    treeAspectRatio = other.treeAspectRatio;
    bendFactor = other.bendFactor;
    return *this;
}

TreeDatabase::Prototype::~Prototype()
{
    DestroyMaterials();
}

void TreeDatabase::Prototype::DestroyMaterials()
{
    for (KeptObject<Mirel::Material>& material : imposterMaterials)
        material.Destroy();
    for (KeptObject<Mirel::Material>& material : materials)
        material.Destroy();
}

// Every check comes before the first copy, so a rejected prefab gets no material copies and its
// record stays at usable 0. The four per-material lists are then sized alike, which SetupMaterial
// relies on.
void TreeDatabase::Prototype::Set(GameObject& prefabObject, bool legacyScale, float bend)
{
    usable = 0;
    prefab = prefabObject.GetInstanceID();
    auto* filter = static_cast<MeshFilter*>(prefabObject.QueryComponentDerivedFrom(MeshFilter::kClassID));
    auto* renderer = static_cast<Renderer*>(prefabObject.QueryComponentDerivedFrom(Renderer::kClassID));
    Mesh* treeMesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (filter == nullptr || renderer == nullptr || treeMesh == nullptr)
    {
        WarnAboutTree(prefabObject, "The tree %s couldn't be instanced because the prefab contains no valid mesh renderer.");
        return;
    }
    const int32_t count = renderer->GetMaterialCount();
    if (count == 0)
    {
        WarnAboutTree(prefabObject, "The tree %s couldn't be instanced because it has no material.");
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        Object* object = DereferenceInstanceID(renderer->GetMaterial(i).GetInstanceID());
        if (object == nullptr || !IsDerivedFrom(*object, Mirel::Material::kClassID))
        {
            WarnAboutTree(prefabObject, "The tree %s couldn't be instanced because one of the materials is missing.");
            return;
        }
    }
    usable = 1;
    mesh = treeMesh->GetInstanceID();
    // Set may run on a record that is already filled; the assignments below would lose its earlier
    // copies.
    DestroyMaterials();
    halfOverCutoff.assign(size_t(count), 1.0f);
    materials.assign(size_t(count), KeptObject<Mirel::Material>());
    colors.assign(size_t(count), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    imposterMaterials.assign(size_t(count), KeptObject<Mirel::Material>());
    for (int32_t i = 0; i < count; ++i)
    {
        auto* material = static_cast<Mirel::Material*>(DereferenceInstanceID(renderer->GetMaterial(i).GetInstanceID()));
        // A false result only warns. The record stays usable, and its imposter copy keeps the
        // source material's shader.
        if (!SetupMaterial(i, *material))
            WarnAboutTree(prefabObject, "The tree %s must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work correctly.");
    }
    const AABB& box = treeMesh->GetBounds();
    centre = box.m_Center;
    extents = box.m_Extent;
    // Measured from the mesh's own bounds, before any scale. With centre (0.5, 2, 0) and extents
    // (2, 2.5, 2) the top is 4.5 above the pivot, the full height is 5, the farthest horizontal
    // reach is 2.5 and the width 1.9 * 2.5 = 4.75, an aspect of 0.95.
    treeVisibleHeight = centre.y + extents.y;
    treeHeight = 2.0f * extents.y;
    treeWidth = 1.9f * std::max(std::max(std::fabs(centre.x - extents.x), std::fabs(centre.x + extents.x)),
                                std::max(std::fabs(centre.z - extents.z), std::fabs(centre.z + extents.z)));
    // A flat mesh has no height to relate the width to; a unit aspect keeps the atlas sized.
    treeAspectRatio = treeHeight != 0.0f ? treeWidth / treeHeight : 1.0f;
    bendFactor = bend;
    Transform* transform = prefabObject.GetTransformPtr();
    // Only centre and extents take the scale; the heights, the width and the aspect above stay in
    // mesh units.
    scale = legacyScale || transform == nullptr ? Vector3f(1.0f, 1.0f, 1.0f) : transform->GetLossyScale();
    centre = Vector3f(centre.x * scale.x, centre.y * scale.y, centre.z * scale.z);
    extents = Vector3f(extents.x * scale.x, extents.y * scale.y, extents.z * scale.z);
}

bool TreeDatabase::Prototype::SetupMaterial(int32_t i, Mirel::Material& material)
{
    // The size of one list stands for all four. An index outside them changes nothing and returns
    // true, so the caller doesn't warn about a shader.
    if (i < 0 || size_t(i) >= materials.size())
        return true;
    const TreePropertyNames& names = Names();
    colors[size_t(i)] = material.HasProperty(names.color.index) ? material.GetColor(names.color.index)
                                                                : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // Without a cutoff property the value is 1, the same as for a cutoff of 0.5; a cutoff of 0.25
    // gives 2.
    halfOverCutoff[size_t(i)] = 1.0f;
    if (material.HasProperty(names.cutoff.index))
        halfOverCutoff[size_t(i)] = 0.5f / material.GetFloat(names.cutoff.index);
    materials[size_t(i)].Destroy();
    materials[size_t(i)].Reset(Mirel::Material::CreateCopy(material, kHiddenRuntimeObject));
    imposterMaterials[size_t(i)].Destroy();
    Mirel::Material* imposter = Mirel::Material::CreateCopy(material, kHiddenRuntimeObject);
    imposterMaterials[size_t(i)].Reset(imposter);
    Shader* shader = imposter != nullptr ? imposter->GetShader() : nullptr;
    Shader* billboard = shader != nullptr ? shader->FindDependencyShader("BillboardShader") : nullptr;
    if (billboard == nullptr)
        return false;
    // The shader is switched first and the values written afterwards, taken from the source
    // material's colour and cutoff. The identity matrix moves no vertex multiplied by it.
    imposter->SetShader(billboard);
    const ColorRGBAf& color = colors[size_t(i)];
    const float colorValue[4] = {color.r, color.g, color.b, color.a};
    imposter->SetVector(names.color.index, colorValue);
    imposter->SetFloat(names.halfOverCutoff.index, halfOverCutoff[size_t(i)]);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    imposter->SetMatrix(names.bendTree.index, identity);
    return true;
}

TreeDatabase::TreeDatabase(TerrainData* owner)
    : m_Owner(owner), m_Instances(kMemTerrain), m_Prototypes(kMemTerrain)
{
}

// Answers from the records as last built, even while they are marked dirty.
bool TreeDatabase::HasUsablePrototype() const
{
    return std::any_of(m_RuntimePrototypes.begin(), m_RuntimePrototypes.end(),
                       [](const Prototype& record) { return record.usable != 0; });
}

void TreeDatabase::MarkPrototypesDirty()
{
    m_PrototypesDirty = true;
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(kRenderersReset);
}

// Doesn't notify, because MarkPrototypesDirty already did when it set the flag.
void TreeDatabase::RefreshPrototypesIfDirty()
{
    if (!m_PrototypesDirty)
        return;
    BuildRecords();
}

void TreeDatabase::RefreshPrototypes()
{
    BuildRecords();
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(kRenderersReset);
}

// Clearing the list destroys the old records and their material copies. A prototype whose prefab
// is missing keeps a default record with usable 0 instead of being skipped, so later indices still
// match the trees.
void TreeDatabase::BuildRecords()
{
    m_PrototypesDirty = false;
    m_RuntimePrototypes.clear();
    m_RuntimePrototypes.resize(m_Prototypes.size());
    for (size_t i = 0; i < m_Prototypes.size(); ++i)
    {
        Object* object = DereferenceInstanceID(m_Prototypes[i].prefab.GetInstanceID());
        if (object != nullptr && IsDerivedFrom(*object, GameObject::kClassID))
            m_RuntimePrototypes[i].Set(*static_cast<GameObject*>(object), m_LegacyScale, m_Prototypes[i].bendFactor);
        else
            LogMessage("A tree couldn't be loaded because the prefab is missing.", 0, __FILE__, __LINE__, kLogError,
                       m_Owner != nullptr ? m_Owner->GetInstanceID() : 0, 0, 0);
    }
}

void TreeDatabase::RecalculateTreePositions()
{
    if (m_Owner != nullptr)
    {
        const Heightmap& heightmap = m_Owner->GetHeightmap();
        // The interpolated height is in the units of the terrain's size, while a tree stores a
        // fraction of it: ground at 150 on a terrain 600 high gives 0.25.
        const float height = heightmap.GetSize().y;
        for (TreeInstance& tree : m_Instances)
        {
            // A flat terrain of no height has only its ground at 0 to stand on.
            tree.position.y = height != 0.0f
                                  ? heightmap.GetInterpolatedHeight(tree.position.x, tree.position.z) / height
                                  : 0.0f;
        }
    }
    ValidateTrees();
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(kTreeInstancesChanged);
}

// The records stay in the list with their usable flags; only their materials go.
void TreeDatabase::Cleanup()
{
    for (Prototype& record : m_RuntimePrototypes)
        record.DestroyMaterials();
}

// Compacts the list in place: kept never passes i, so no unread tree is overwritten and the
// survivors keep their order. With two prototypes, indices 0, 5, 1 leave 0, 1 and one error for 5.
void TreeDatabase::ValidateTrees()
{
    const int32_t prototypes = int32_t(m_Prototypes.size());
    std::set<int32_t> removed;
    size_t kept = 0;
    for (size_t i = 0; i < m_Instances.size(); ++i)
    {
        TreeInstance& tree = m_Instances[i];
        tree.position.x = std::clamp(tree.position.x, 0.0f, 1.0f);
        tree.position.y = std::clamp(tree.position.y, 0.0f, 1.0f);
        tree.position.z = std::clamp(tree.position.z, 0.0f, 1.0f);
        if (tree.index < 0 || tree.index >= prototypes)
        {
            // Negative indices are dropped without a message. The set turns many trees with the
            // same bad index into one error, logged after the loop.
            if (tree.index >= 0)
                removed.insert(tree.index);
            continue;
        }
        m_Instances[kept++] = tree;
    }
    m_Instances.resize(kept);
    for (const int32_t index : removed)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Tree removed: invalid prototype %d", int(index));
        LogMessage(message, 0, __FILE__, __LINE__, kLogError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0, 0, 0);
    }
}

// These fields add up to the 36 bytes of kMinimumStoredSize: 12 for the position, 12 for three
// floats, 8 for two colours and 4 for the index. A change here must be matched there.
template <class TransferFunction>
void TreeInstance::Transfer(TransferFunction& transfer)
{
    TRANSFER(position);
    TRANSFER(widthScale);
    TRANSFER(heightScale);
    TRANSFER(rotation);
    TRANSFER(color);
    TRANSFER(lightmapColor);
    TRANSFER(index);
}
// The template's body is visible only in this source file, so other files can link only to the
// instantiations made here.
MIREL_INSTANTIATE_TRANSFERS(TreeInstance)

template <class TransferFunction>
void TreePrototype::Transfer(TransferFunction& transfer)
{
    TRANSFER(prefab);
    TRANSFER(bendFactor);
}
MIREL_INSTANTIATE_TRANSFERS(TreePrototype)
