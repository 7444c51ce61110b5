/*
 * Owns a terrain's heightmap and its splat, tree and detail databases, and tells the game objects
 * using them when something changes. Users are kept as a sorted list of instance ids, which
 * terrains join and leave as they register or switch assets. NotifyUsers calls each user's Terrain
 * directly and then sends the object a message. Height edits are checked against the grid before
 * they reach the heightmap, and tree positions are recalculated afterwards.
 */
#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Terrain/Terrain.h"

#include <algorithm>

TerrainData::TerrainData(MemoryLabel label)
    : NamedObject(label), m_SplatDatabase(this), m_TreeDatabase(this), m_DetailDatabase(this, &m_TreeDatabase),
      m_Heightmap(this), m_Users(kMemTerrain)
{
}

void TerrainData::CleanupBeforeDestroy()
{
    // Users hear of it first, while the databases are still intact for any handler that looks at
    // them.
    NotifyUsers(kWillBeDestroyed);
    m_SplatDatabase.Cleanup();
    m_TreeDatabase.Cleanup();
    m_DetailDatabase.Cleanup();
    Super::CleanupBeforeDestroy();
}

void TerrainData::PrepareAfterLoadThreaded()
{
    Super::PrepareAfterLoadThreaded();
    m_SplatDatabase.PrepareAfterLoadThreaded();
    m_DetailDatabase.PrepareAfterLoadThreaded();
}

void TerrainData::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // The alpha textures and base maps exist before any user draws again.
    m_SplatDatabase.InitializeAfterLoad();
    m_DetailDatabase.InitializeAfterLoad();
    m_TreeDatabase.MarkPrototypesDirty();
    // Terrain::HandleDataChanged acts on this flag at once, so renderers built on the data from
    // before the load are gone when this returns.
    NotifyUsers(kRenderersReset);
    m_Heightmap.InitializeAfterLoad();
}

void TerrainData::CheckConsistency()
{
    Super::CheckConsistency();
    m_Heightmap.CheckConsistency();
    m_TreeDatabase.ValidateTrees();
    m_DetailDatabase.RefuseDisagreeingPatches();
    m_DetailDatabase.CheckConsistency();
}

void TerrainData::SetHeightmapResolution(int32_t width, int32_t height)
{
    const int32_t side = std::max(width, height);
    if (side <= 0)
    {
        m_Heightmap.Clear();
        return;
    }
    // Changing the resolution alters the sample spacing, so the world size is saved here and set
    // again below. A grid of one sample or fewer has no size to keep.
    const Vector3f size = GetHeightmapWidth() > 1 ? GetSize() : Vector3f(0.0f, 0.0f, 0.0f);
    int32_t levels = 0;
    // Finds the smallest level whose side, 16 * 2^level + 1, covers the request, up to kMaxLevels.
    // A request for 100 passes 17, 33 and 65 and stops at level 3, with 129.
    while (levels < Heightmap::kMaxLevels && 16 * (1 << levels) + 1 < side)
        ++levels;
    m_Heightmap.SetResolution(levels);
    if (size.x != 0.0f || size.y != 0.0f || size.z != 0.0f)
        SetSize(size);
}

void TerrainData::SetSize(const Vector3f& size)
{
    const int32_t width = GetHeightmapWidth();
    const int32_t depth = GetHeightmapHeight();
    // The heightmap stores spacing, not size: 129 samples have 128 gaps, so a width of 1024 gives
    // 8 per gap. The tests avoid dividing by zero on a single-sample side.
    m_Heightmap.SetScale(Vector3f(width > 1 ? size.x / float(width - 1) : size.x, size.y,
                                  depth > 1 ? size.z / float(depth - 1) : size.z));
}

bool TerrainData::ContainsRectangle(int32_t xBase, int32_t yBase, int32_t width, int32_t height) const
{
    // Summed in 64 bits, since a large base plus a width could overflow 32 bits and appear to fit.
    // An empty rectangle inside the grid is accepted.
    const int64_t xEnd = int64_t(xBase) + int64_t(width);
    const int64_t yEnd = int64_t(yBase) + int64_t(height);
    return xBase >= 0 && yBase >= 0 && width >= 0 && height >= 0 && xEnd <= GetHeightmapWidth() &&
           yEnd <= GetHeightmapHeight();
}

bool TerrainData::GetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height, float* out) const
{
    if (!ContainsRectangle(xBase, yBase, width, height))
        return false;
    m_Heightmap.GetHeights(xBase, yBase, width, height, out);
    return true;
}

bool TerrainData::SetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height, const float* heights)
{
    if (!ContainsRectangle(xBase, yBase, width, height))
        return false;
    m_Heightmap.SetHeights(xBase, yBase, width, height, heights, false);
    // Must follow the height write, as the trees take their positions from the new surface.
    m_TreeDatabase.RecalculateTreePositions();
    return true;
}

float TerrainData::GetHeight(int32_t x, int32_t y) const
{
    const float scale = m_Heightmap.GetScale().y;
    // Dividing by the vertical scale turns a scaled height back into a fraction of it; a flat
    // terrain with zero scale gives 0 instead of dividing by zero.
    return scale != 0.0f ? m_Heightmap.GetHeight(x, y) / scale : 0.0f;
}

void TerrainData::AddUser(GameObject* user)
{
    const int32_t id = user != nullptr ? user->GetInstanceID() : 0;
    int32_t* position = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    if (position != m_Users.end() && *position == id)
        return;
    // Kept as an index because push_back may move the array and leave the pointer dangling. Adding
    // 5 to 3, 7, 9 appends it and rotates from index 1, giving 3, 5, 7, 9, the order the binary
    // searches need.
    const size_t index = size_t(position - m_Users.begin());
    m_Users.push_back(id);
    std::rotate(m_Users.begin() + index, m_Users.end() - 1, m_Users.end());
}

void TerrainData::RemoveUser(GameObject* user)
{
    const int32_t id = user != nullptr ? user->GetInstanceID() : 0;
    int32_t* position = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    if (position != m_Users.end() && *position == id)
        m_Users.erase(position);
}

bool TerrainData::HasUser(GameObject* user) const
{
    const int32_t id = user != nullptr ? user->GetInstanceID() : 0;
    return std::binary_search(m_Users.begin(), m_Users.end(), id);
}

void TerrainData::NotifyUsers(uint32_t flags)
{
    // A handler of the message may add or remove users; walk what the set was.
    const dynamic_array<int32_t> users(m_Users);
    for (const int32_t id : users)
    {
        // Looked up at each step, because an earlier handler may have destroyed this object; ids
        // that no longer resolve are skipped.
        Object* object = DereferenceInstanceID(id);
        if (object == nullptr || !IsDerivedFrom(*object, GameObject::kClassID))
            continue;
        auto& gameObject = static_cast<GameObject&>(*object);
        if (Terrain* terrain = gameObject.QueryComponent<Terrain>())
            terrain->HandleDataChanged(flags);
        MessagePayload payload = MessagePayload::Int(int32_t(flags));
        gameObject.SendMessage(kOnTerrainChanged, payload);
    }
}

// The tree database has no field of its own here; the detail database was given a pointer to it at
// construction.
template <class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", kAcceptAnyTypeNameMetaFlag);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", kAcceptAnyTypeNameMetaFlag);
    transfer.Transfer(m_Heightmap, "m_Heightmap", kAcceptAnyTypeNameMetaFlag);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TerrainData)
