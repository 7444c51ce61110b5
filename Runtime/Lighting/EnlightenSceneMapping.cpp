/*
 * Stores the GI layout as flat arrays that refer to each other by index: renderers name their
 * system, systems name a run of renderers and an atlas, and atlases and terrains name their first
 * system. The lookups follow these indices without checking them, which is sound only after
 * ValidateAndRebuild has accepted the data. Instance ids are found through a sorted side table
 * that must be rebuilt whenever the renderer array changes. AppendScene and RemoveScene add or cut
 * a block of entries and re-base the indices that point past it.
 */
#include "Runtime/Lighting/EnlightenSceneMapping.h"

#include "Runtime/Core/Diagnostics/Log.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr char kInvalidMappingError[] =
    "The realtime GI scene mapping names entries outside its arrays; it is discarded.";

// Removes count entries from first on, clamped to the array's end; later entries move down.
template <class T>
void EraseRange(dynamic_array<T>& array, size_t first, size_t count)
{
    const size_t size = array.size();
    if (first >= size || count == 0)
        return;
    // Written as a subtraction so that first + count cannot overflow. With 10 entries, first 8 and
    // count 5, two entries go.
    count = std::min(count, size - first);
    // Source and target can overlap, hence memmove. Elements are moved as raw bytes with no
    // constructor or destructor run, so T must allow that.
    std::memmove(static_cast<void*>(array.data() + first), array.data() + first + count,
                 (size - first - count) * sizeof(T));
    array.resize_uninitialized(size - count);
}

// Takes a signed 64-bit index so that -1 is refused before the unsigned comparison. With a count
// of 0 every index fails.
bool InRange(int64_t index, size_t count)
{
    return index >= 0 && uint64_t(index) < count;
}
} // namespace

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemRenderer), m_Systems(kMemRenderer), m_Probesets(kMemRenderer), m_SystemAtlases(kMemRenderer),
      m_TerrainChunks(kMemRenderer), m_SceneRanges(kMemRenderer), m_RendererLookup(kMemRenderer)
{
}

// An empty mapping is valid. Scene ranges are not checked here, which is why RemoveScene clamps
// the range it works on.
bool EnlightenSceneMapping::IsValid() const
{
    const size_t rendererCount = m_Renderers.size();
    const size_t systemCount = m_Systems.size();
    const size_t atlasCount = m_SystemAtlases.size();
    for (const EnlightenRendererInformation& renderer : m_Renderers)
    {
        if (!InRange(renderer.systemId, systemCount))
            return false;
    }
    // The end of the run is summed in 64 bits: index 3 with size 0xFFFFFFFE would wrap to 1 in 32
    // bits and pass. With 5 renderers, index 3 and size 2 pass, while index 5 and size 0 fail.
    for (const EnlightenSystemInformation& system : m_Systems)
    {
        // The first entry must exist: lookups hand it out.
        if (system.rendererIndex >= rendererCount ||
            uint64_t(system.rendererIndex) + system.rendererSize > rendererCount)
            return false;
        if (!InRange(system.atlasIndex, atlasCount))
            return false;
    }
    for (const EnlightenSystemAtlasInformation& atlas : m_SystemAtlases)
    {
        if (!InRange(atlas.firstSystemId, systemCount))
            return false;
    }
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        // Every chunk has its system; the chunk grid is walked and divided by.
        if (!InRange(terrain.firstSystemId, systemCount) || terrain.numChunksInX < 1 || terrain.numChunksInY < 1)
            return false;
        // Both counts are positive 32-bit values here, so the 64-bit product cannot overflow;
        // 65536 x 65536 would in 32 bits. With 10 systems, a 3 x 2 terrain may start at system 4
        // but not at 5.
        const uint64_t chunks = uint64_t(terrain.numChunksInX) * uint64_t(terrain.numChunksInY);
        if (uint64_t(terrain.firstSystemId) + chunks > systemCount)
            return false;
    }
    return true;
}

bool EnlightenSceneMapping::ValidateAndRebuild()
{
    const bool valid = IsValid();
    if (!valid)
    {
        LogFormatted(kLogError, __FILE__, __LINE__, "%s", kInvalidMappingError);
        Clear();
    }
    // Runs in both cases; after Clear it just leaves an empty lookup.
    RebuildRendererLookup();
    return valid;
}

void EnlightenSceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_Probesets.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    m_SceneRanges.clear();
    m_RendererLookup.clear();
}

// Builds pairs of instance id and array index, sorted by id for the binary search in
// FindRendererInformation. The ids are copied, so a changed renderer array needs a new call.
void EnlightenSceneMapping::RebuildRendererLookup()
{
    m_RendererLookup.clear();
    m_RendererLookup.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup.push_back(RendererLookupEntry{m_Renderers[i].renderer.GetInstanceID(), int32_t(i)});
    // The sort must be stable: equal ids keep ascending indices, and the unique step below keeps
    // the first of each run. Ids 7, 3, 7 give (3,1), (7,0), (7,2), and then (3,1), (7,0).
    std::stable_sort(m_RendererLookup.begin(), m_RendererLookup.end(),
                     [](const RendererLookupEntry& a, const RendererLookupEntry& b) {
                         return a.instanceID < b.instanceID;
                     });
    // The lowest index of an id listed several times stays.
    RendererLookupEntry* last = std::unique(m_RendererLookup.begin(), m_RendererLookup.end(),
                                            [](const RendererLookupEntry& a, const RendererLookupEntry& b) {
                                                return a.instanceID == b.instanceID;
                                            });
    // std::unique only moves the kept entries forward; this cuts off the leftovers behind them.
    m_RendererLookup.resize_uninitialized(size_t(last - m_RendererLookup.begin()));
}

// --- Lookups ---

const EnlightenRendererInformation* EnlightenSceneMapping::FindRendererInformation(int32_t instanceID) const
{
    const RendererLookupEntry* found =
        std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), instanceID,
                         [](const RendererLookupEntry& entry, int32_t id) { return entry.instanceID < id; });
    // lower_bound gives the first id that is not smaller, which may be a larger one or the end, so
    // the id itself has to be compared.
    if (found == m_RendererLookup.end() || found->instanceID != instanceID)
        return nullptr;
    // Points into the array, so it is good only until the renderers next change.
    return &m_Renderers[size_t(found->index)];
}

Hash128 EnlightenSceneMapping::GetRendererInputSystemHash(int32_t instanceID) const
{
    const EnlightenRendererInformation* renderer = FindRendererInformation(instanceID);
    if (renderer == nullptr)
        return Hash128();
    return m_Systems[size_t(renderer->systemId)].inputSystemHash;
}

Hash128 EnlightenSceneMapping::GetInstanceHash(int32_t instanceID) const
{
    // Terrains are tried first. The plain lookup returns the lowest-indexed entry with this id,
    // which need not be the one at the start of the terrain's first system.
    int32_t firstSystemId = 0;
    if (FindTerrainChunks(instanceID, firstSystemId))
        return m_Renderers[m_Systems[size_t(firstSystemId)].rendererIndex].instanceHash;
    const EnlightenRendererInformation* renderer = FindRendererInformation(instanceID);
    return renderer != nullptr ? renderer->instanceHash : Hash128();
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetSystemFirstRenderer(int32_t systemIndex) const
{
    if (!InRange(systemIndex, m_Systems.size()))
        return nullptr;
    // Validation guarantees that this entry exists even for a system whose rendererSize is 0.
    return &m_Renderers[m_Systems[size_t(systemIndex)].rendererIndex];
}

uint32_t EnlightenSceneMapping::GetSystemRendererCount(int32_t systemIndex) const
{
    return InRange(systemIndex, m_Systems.size()) ? m_Systems[size_t(systemIndex)].rendererSize : 0;
}

// A linear search; when several systems share a hash, the lowest index wins.
int32_t EnlightenSceneMapping::FindSystemIndexByInputHash(const Hash128& hash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        if (m_Systems[i].inputSystemHash == hash)
            return int32_t(i);
    }
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystemByInputHash(const Hash128& hash) const
{
    const int32_t index = FindSystemIndexByInputHash(hash);
    return index >= 0 ? &m_Systems[size_t(index)] : nullptr;
}

const EnlightenSystemAtlasInformation*
EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    // Lets a failed system search pass straight through, as GetSystemAtlasByInputHash relies on.
    if (system == nullptr)
        return nullptr;
    return &m_SystemAtlases[size_t(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlasByInputHash(const Hash128& hash) const
{
    return GetSystemAtlas(FindSystemByInputHash(hash));
}

// Goes from terrain entry to first system to that system's first renderer entry and compares the
// instance id there. On a miss none of the outputs is written.
bool EnlightenSceneMapping::FindTerrainChunks(int32_t terrainInstanceID, int32_t& firstSystemId, int32_t* numChunksInX,
                                              int32_t* numChunksInY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenSystemInformation& system = m_Systems[size_t(terrain.firstSystemId)];
        if (m_Renderers[system.rendererIndex].renderer.GetInstanceID() != terrainInstanceID)
            continue;
        firstSystemId = terrain.firstSystemId;
        if (numChunksInX != nullptr)
            *numChunksInX = terrain.numChunksInX;
        if (numChunksInY != nullptr)
            *numChunksInY = terrain.numChunksInY;
        return true;
    }
    return false;
}

// Only the first chunk's system is compared, so the hash of a later chunk of the same terrain does
// not match. The counts stay untouched on a miss.
bool EnlightenSceneMapping::GetTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& numChunksInX,
                                                  int32_t& numChunksInY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        if (m_Systems[size_t(terrain.firstSystemId)].inputSystemHash != inputSystemHash)
            continue;
        numChunksInX = terrain.numChunksInX;
        numChunksInY = terrain.numChunksInY;
        return true;
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(int32_t terrainInstanceID, const Hash128& inputSystemHash,
                                                       GIScaleOffset& scaleOffset) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenSystemInformation& first = m_Systems[size_t(terrain.firstSystemId)];
        if (m_Renderers[first.rendererIndex].renderer.GetInstanceID() != terrainInstanceID)
            continue;
        const int64_t chunks = int64_t(terrain.numChunksInX) * terrain.numChunksInY;
        // Chunks are consecutive systems, so j is both the offset from the first system and the
        // row-by-row chunk number. If no chunk matches, the search goes on with later entries for
        // the same terrain.
        for (int64_t j = 0; j < chunks; ++j)
        {
            if (m_Systems[size_t(terrain.firstSystemId + j)].inputSystemHash != inputSystemHash)
                continue;
            // Scale is one chunk's share of the terrain, and offset is its column and row in those
            // units. In a 4 x 2 grid, chunk 6 is column 2 of row 1: scale (0.25, 0.5), offset
            // (0.5, 0.5).
            const float columns = float(terrain.numChunksInX);
            const float rows = float(terrain.numChunksInY);
            scaleOffset.x = 1.0f / columns;
            scaleOffset.y = 1.0f / rows;
            scaleOffset.z = float(j % terrain.numChunksInX) / columns;
            scaleOffset.w = float(j / terrain.numChunksInX) / rows;
            return true;
        }
    }
    return false;
}

// Replaces the contents with one hash per system in system order, so position i matches system i
// and repeated hashes stay.
void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& hashes) const
{
    hashes.clear();
    hashes.reserve(m_Systems.size());
    for (const EnlightenSystemInformation& system : m_Systems)
        hashes.push_back(system.radiositySystemHash);
}

void EnlightenSceneMapping::GetProbesetHashes(dynamic_array<Hash128>& hashes) const
{
    hashes = m_Probesets;
}

// Returns the first range with this handle, as AppendScene does not stop a handle from occurring
// twice. The -1 of a miss can go straight to RemoveScene, which then does nothing.
int32_t EnlightenSceneMapping::FindSceneRange(int32_t sceneHandle) const
{
    for (size_t i = 0; i < m_SceneRanges.size(); ++i)
    {
        if (m_SceneRanges[i].sceneHandle == sceneHandle)
            return int32_t(i);
    }
    return -1;
}

// --- Changes ---

void EnlightenSceneMapping::AdoptScene(int32_t sceneHandle)
{
    // Only the ranges change; all systems present now count as this scene's block.
    m_SceneRanges.clear();
    if (!m_Systems.empty())
        m_SceneRanges.push_back(SceneRange{sceneHandle, 0, int32_t(m_Systems.size())});
}

void EnlightenSceneMapping::AppendScene(int32_t sceneHandle, const EnlightenSceneMapping& other)
{
    // Appending a mapping to itself reads from a copy: growing an array moves what it holds.
    if (&other == this)
    {
        const EnlightenSceneMapping copy(*this);
        AppendScene(sceneHandle, copy);
        return;
    }
    // The old sizes must be taken before anything is appended: they are both the offsets to add
    // and the place where the new entries begin.
    const uint32_t rendererBase = uint32_t(m_Renderers.size());
    const int32_t systemBase = int32_t(m_Systems.size());
    const int32_t atlasBase = int32_t(m_SystemAtlases.size());
    const size_t terrainBase = m_TerrainChunks.size();

    // Added even when the other mapping has no systems, so the scene can still be found by its
    // handle.
    m_SceneRanges.push_back(SceneRange{sceneHandle, systemBase, int32_t(other.m_Systems.size())});
    m_Renderers.append(other.m_Renderers.data(), other.m_Renderers.size());
    m_Systems.append(other.m_Systems.data(), other.m_Systems.size());
    m_SystemAtlases.append(other.m_SystemAtlases.data(), other.m_SystemAtlases.size());
    m_TerrainChunks.append(other.m_TerrainChunks.data(), other.m_TerrainChunks.size());

    // Only the new entries are shifted. With 10 renderers, 4 systems and 2 atlases already here,
    // an appended renderer's system 1 becomes 5, and a system's renderer 3 and atlas 0 become 13
    // and 2.
    for (size_t i = rendererBase; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += systemBase;
    for (size_t i = size_t(systemBase); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += rendererBase;
        m_Systems[i].atlasIndex += atlasBase;
    }
    for (size_t i = size_t(atlasBase); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += systemBase;
    for (size_t i = terrainBase; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += systemBase;
    // Indices are not validated here; the result is valid when both mappings were valid before.
    RebuildRendererLookup();
}

// Works out the spans to cut, erases them, moves the remaining indices down, then validates. The
// cut does not touch the probe sets.
LightmapIndexShift EnlightenSceneMapping::RemoveScene(int32_t rangeIndex)
{
    if (!InRange(rangeIndex, m_SceneRanges.size()))
        return LightmapIndexShift::None();
    // Both this flag and the copy of the range must be taken before the range is erased.
    const bool wasLast = size_t(rangeIndex) + 1 == m_SceneRanges.size();
    const SceneRange range = m_SceneRanges[size_t(rangeIndex)];
    EraseRange(m_SceneRanges, size_t(rangeIndex), 1);

    // A range is made by this class and covers systems that exist, but the cut never trusts it.
    const size_t systemCount = m_Systems.size();
    // Clamps the block to the systems present: with 10 systems, a range of 5 starting at 8 gives s
    // = 8 and n = 2. A block of no systems leaves all the spans below empty.
    const size_t s = std::min(size_t(std::max(range.firstSystem, 0)), systemCount);
    const size_t n = std::min(size_t(std::max(range.systemCount, 0)), systemCount - s);

    size_t rendererStart = 0, rendererEnd = 0;
    size_t atlasStart = 0, atlasEnd = 0;
    if (n != 0)
    {
        // The renderers are cut as one run, from the start of the first system's run to the end of
        // the last one's. This relies on renderer runs being stored in system order.
        const EnlightenSystemInformation& first = m_Systems[s];
        const EnlightenSystemInformation& last = m_Systems[s + n - 1];
        rendererStart = std::min(size_t(first.rendererIndex), m_Renderers.size());
        rendererEnd = std::min(size_t(uint64_t(last.rendererIndex) + last.rendererSize), m_Renderers.size());
        // Keeps the run from having a negative length when the last system's renderers lie before
        // the first one's.
        rendererEnd = std::max(rendererEnd, rendererStart);

        // Systems need not be sorted by atlas, so the span comes from the smallest and largest
        // index. Atlases 3, 2, 4 give the span from 2 up to, but not including, 5.
        int64_t smallest = INT64_MAX, largest = -1;
        for (size_t i = s; i < s + n; ++i)
        {
            smallest = std::min<int64_t>(smallest, m_Systems[i].atlasIndex);
            largest = std::max<int64_t>(largest, m_Systems[i].atlasIndex);
        }
        const int64_t atlasCount = int64_t(m_SystemAtlases.size());
        atlasStart = size_t(std::clamp<int64_t>(smallest, 0, atlasCount));
        atlasEnd = size_t(std::clamp<int64_t>(largest + 1, int64_t(atlasStart), atlasCount));
    }
    const size_t cutRenderers = rendererEnd - rendererStart;
    const size_t cutAtlases = atlasEnd - atlasStart;

    // Erasing comes only after all spans are known, because first and last refer into the systems
    // array.
    EraseRange(m_Renderers, rendererStart, cutRenderers);
    EraseRange(m_Systems, s, n);
    EraseRange(m_SystemAtlases, atlasStart, cutAtlases);

    // Entries before the cut keep their indices, and those after it belong to later systems. If
    // systems 4 to 6 go, a renderer of system 8 now names system 5.
    for (size_t i = rendererStart; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= int32_t(n);
    for (size_t i = s; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= uint32_t(cutRenderers);
        m_Systems[i].atlasIndex -= int32_t(cutAtlases);
    }
    // With the removed range gone, rangeIndex names the one that followed it. AppendScene adds
    // ranges in system order, so only these later ones move.
    for (size_t i = size_t(rangeIndex); i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].firstSystem -= int32_t(n);
    for (size_t i = atlasStart; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= int32_t(n);
    // Terrain entries are judged one by one by their first system and compacted in place. The
    // write position never passes the read position, so no unread entry is overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < m_TerrainChunks.size(); ++i)
    {
        EnlightenTerrainChunksInformation terrain = m_TerrainChunks[i];
        const int64_t firstSystem = terrain.firstSystemId;
        if (firstSystem >= int64_t(s) && firstSystem < int64_t(s + n))
            continue;
        if (firstSystem >= int64_t(s + n))
            terrain.firstSystemId -= int32_t(n);
        m_TerrainChunks[kept++] = terrain;
    }
    m_TerrainChunks.resize_uninitialized(kept);

    // Data whose scenes interleave would leave indices that name nothing; such a mapping goes.
    ValidateAndRebuild();
    // The last scene's atlases are taken to be at the end, so no remaining index has to move.
    if (wasLast)
        return LightmapIndexShift::None();
    // Indices past the removed atlases drop by the number removed: cutting atlases 2 to 4 gives
    // threshold 5 and delta -3, so 6 becomes 3. A range without systems gives threshold 0 and
    // delta 0, which moves nothing either.
    return LightmapIndexShift{uint32_t(atlasEnd), int32_t(atlasStart) - int32_t(atlasEnd)};
}
