/*
 * Moves a terrain's detail record between memory and its stored form, and rejects patch data whose
 * sizes contradict each other. The database's transfer walks its patches and prototypes through
 * their own transfers, then continues into the tree database, whose two lists sit in the same
 * record, so the tree pointer must be valid by then. The order of the transfer calls is the stored
 * layout. Reading checks no sizes; RefuseDisagreeingPatches does that afterwards and has to run
 * before the counts are used as indices.
 */
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Textures/Texture2D.h"

#include <cinttypes>
#include <cstdio>

namespace
{
// The stored bounds: "m_Center" and "m_Extent", each a run of three floats.
struct StoredPatchBounds
{
    // Points at the caller's box, so a read fills the patch's bounds in place; the wrapper must
    // not outlive the box.
    AABB* value;
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StoredVector3f<kStoredFloatRunMetaFlag> center{&value->m_Center};
        StoredVector3f<kStoredFloatRunMetaFlag> extent{&value->m_Extent};
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(extent, "m_Extent");
    }
};

// A "ColorRGBA" of four floats whose node carries the float-run flag.
struct StoredDetailColor
{
    ColorRGBAf* value;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->r, "r");
        transfer.Transfer(value->g, "g");
        transfer.Transfer(value->b, "b");
        transfer.Transfer(value->a, "a");
        if constexpr (TransferFunction::IsBuildingTypeTree())
            transfer.AddMetaFlag(kStoredFloatRunMetaFlag);
    }
};

// Ties the error to the terrain data's instance id, or to id 0 when there is no owner.
void LogAgainst(const TerrainData* owner, const char* message)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogError, owner != nullptr ? owner->GetInstanceID() : 0, 0, 0);
}
} // namespace

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase* trees)
    : m_Owner(owner), m_Trees(trees), m_DetailPrototypes(kMemTerrain),
      m_RandomRotations(kMemTerrain), m_PreloadTextureAtlasData(kMemTerrain), m_PreloadedRects(kMemGfxThread)
{
}

// One bad patch discards the whole list, because a patch is found by its position in the square
// grid. A patch count of 2 needs 4 patches, and a patch of 3 layers with 8 samples needs 3 * 64 =
// 192 counts.
void DetailDatabase::RefuseDisagreeingPatches()
{
    // Every count is widened to 64 bits before it is multiplied, so no stored value wraps.
    const int64_t side = m_PatchCount;
    const int64_t samples = m_PatchSamples;
    char message[192];
    // The sign is tested separately because squaring hides it: a count of -2 would otherwise
    // accept 4 patches.
    if (side < 0 || int64_t(m_Patches.size()) != side * side)
    {
        std::snprintf(message, sizeof(message),
                      "Terrain detail patches refused: %" PRId64 " stored for a patch count of %d", int64_t(m_Patches.size()),
                      int(m_PatchCount));
    }
    else
    {
        // The list's size stands for "none found", so an empty list with a patch count of 0 passes
        // without a message.
        size_t bad = m_Patches.size();
        for (size_t i = 0; i < m_Patches.size() && bad == m_Patches.size(); ++i)
        {
            const DetailPatch& patch = m_Patches[i];
            if (samples < 0 ||
                uint64_t(patch.numberOfObjects.size()) != uint64_t(patch.layerIndices.size()) * uint64_t(samples * samples))
                bad = i;
        }
        if (bad == m_Patches.size())
            return;
        std::snprintf(message, sizeof(message),
                      "Terrain detail patch %d refused: %" PRId64 " object counts for %" PRId64
                      " layers of %d x %d samples",
                      int(bad), int64_t(m_Patches[bad].numberOfObjects.size()), int64_t(m_Patches[bad].layerIndices.size()),
                      int(m_PatchSamples), int(m_PatchSamples));
    }
    // The message is complete before the patches go, since it reads the bad one. A zero count
    // agrees with the empty list, so a second call finds nothing to refuse.
    LogAgainst(m_Owner, message);
    m_Patches.clear();
    m_PatchCount = 0;
}

template <class TransferFunction>
void DetailPatch::Transfer(TransferFunction& transfer)
{
    StoredPatchBounds stored{&bounds};
    transfer.Transfer(stored, "bounds");
    TRANSFER(layerIndices);
    // A byte list can end at any offset, so the stream is realigned before the next field.
    transfer.Align();
    TRANSFER(numberOfObjects);
    transfer.Align();
}
MIREL_INSTANTIATE_TRANSFERS(DetailPatch)

template <class TransferFunction>
void DetailPrototype::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(prototype);
    TRANSFER(prototypeTexture);
    TRANSFER(minWidth);
    TRANSFER(maxWidth);
    TRANSFER(minHeight);
    TRANSFER(maxHeight);
    TRANSFER(noiseSpread);
    TRANSFER(bendFactor);
    StoredDetailColor healthy{&healthyColor};
    transfer.Transfer(healthy, "healthyColor");
    StoredDetailColor dry{&dryColor};
    transfer.Transfer(dry, "dryColor");
    TRANSFER(lightmapFactor);
    TRANSFER(renderMode);
    TRANSFER(usePrototypeMesh);
    // The first form had no mesh switch: a prototype drew its mesh whenever it had one.
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // Needs the prototype reference read above, and replaces whatever the switch held with
        // whether that reference resolves to an object.
        if (transfer.IsVersionAtMost(1))
            usePrototypeMesh = DereferenceInstanceID(prototype.GetInstanceID()) != nullptr ? 1 : 0;
    }
}
MIREL_INSTANTIATE_TRANSFERS(DetailPrototype)

template <class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_Patches);
    TRANSFER(m_DetailPrototypes);
    TRANSFER(m_PatchCount);
    TRANSFER(m_PatchSamples);
    TRANSFER(m_RandomRotations);
    // Stored under a name without the member prefix; renaming it to match the member would change
    // the stored layout.
    StoredDetailColor tint{&m_WavingGrassTint};
    transfer.Transfer(tint, "WavingGrassTint");
    TRANSFER(m_WavingGrassStrength);
    TRANSFER(m_WavingGrassAmount);
    TRANSFER(m_WavingGrassSpeed);
    // Reads and writes the tree database's own lists directly, with no copy kept here.
    transfer.Transfer(m_Trees->GetInstances(), "m_TreeInstances");
    transfer.Transfer(m_Trees->GetPrototypes(), "m_TreePrototypes");
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // Reached for version 1 or older, once both tree lists have been transferred.
        if (transfer.IsVersionAtMost(1))
            m_Trees->SetLegacyScale();
    }
    TRANSFER(m_PreloadTextureAtlasData);
}
MIREL_INSTANTIATE_TRANSFERS(DetailDatabase)
