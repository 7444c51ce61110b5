// Reads the input as the stored data of a terrain asset; the first byte picks the read (0 native,
// 1 byte-swapped, 2 converting through the current layout, 3 converting through the older layout
// of detail records). No list holds more entries than the input can store, the asset rewrites the
// same bytes, and after the load-time check every size agrees with what sizes it: the samples
// with the level count, the patch tables with the levels, each detail patch's counts with its
// layers and samples, every tree's index with the prototypes. Queries then stay inside the arrays
// (the sanitizers see to that).
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/Runtime/Terrain/TerrainDataOldLayout.h"
#include "Runtime/Terrain/TerrainData.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<TerrainData>* s_Reader = nullptr;

// Level counts up to this are checked in full; larger valid ones ask for hundreds of megabytes of
// samples, which a fuzzing process does not have.
constexpr int32_t kLevelsWorthChecking = 5;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Reader = new fuzz::StoredObjectReader<TerrainData>();
    TerrainDataVersionOne old(kMemDefault);
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &old, sizeof(old));
    old.TransferGenerateTypeTree(build);
    s_Reader->SetOlderTree(tree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainData* terrain = s_Reader->Read(data, size);
    if (terrain == nullptr)
        return 0;
    const size_t input = s_Reader->GetInput().size();
    const Heightmap& map = terrain->GetHeightmap();
    const DetailDatabase& details = terrain->GetDetailDatabase();
    const TreeDatabase& trees = terrain->GetTreeDatabase();
    fuzz::RequireFits(map.GetSamples().size(), 2, input);
    fuzz::RequireFits(map.GetPrecomputedErrors().size(), 4, input);
    fuzz::RequireFits(details.GetPatches().size(), 32, input);
    fuzz::RequireFits(details.GetDetailPrototypes().size(), 92, input);
    fuzz::RequireFits(trees.GetInstances().size(), 36, input);
    fuzz::RequireFits(trees.GetPrototypes().size(), 16, input);
    fuzz::RequireFits(terrain->GetSplatDatabase().GetSplatPrototypes().size(), 60, input);
    s_Reader->RequireRewritesSame();

    if (map.GetLevels() > kLevelsWorthChecking && map.GetLevels() <= Heightmap::kMaxLevels)
        return 0;
    terrain->CheckConsistency();
    const int32_t levels = map.GetLevels();
    fuzz::Require(levels >= 0 && levels <= kLevelsWorthChecking);
    const int32_t side = 16 * (1 << levels) + 1;
    fuzz::Require(map.GetWidth() == side && map.GetDepth() == side);
    fuzz::Require(map.GetSamples().size() == size_t(side) * size_t(side));
    fuzz::Require(map.GetPrecomputedErrors().size() == size_t(map.GetTotalPatchCount()));
    fuzz::Require(map.GetMinMaxPatchHeights().size() == 2 * size_t(map.GetTotalPatchCount()));
    const uint64_t samples = uint64_t(details.GetPatchSamples()) * uint64_t(details.GetPatchSamples());
    fuzz::Require(uint64_t(details.GetPatches().size()) ==
                  uint64_t(details.GetPatchCount()) * uint64_t(details.GetPatchCount()));
    for (const DetailPatch& patch : details.GetPatches())
        fuzz::Require(patch.numberOfObjects.size() == patch.layerIndices.size() * samples);
    for (const TreeInstance& tree : trees.GetInstances())
        fuzz::Require(tree.index >= 0 && size_t(tree.index) < trees.GetPrototypes().size());

    (void)map.GetInterpolatedHeight(0.5f, 0.5f);
    (void)map.GetInterpolatedNormal(1.0f, 0.0f);
    (void)map.GetBounds();
    (void)map.GetPatchBounds(0, 0, 0);
    return 0;
}
