/*
 * Checks the mapping that ties renderers, systems, atlases and terrain chunks together by array
 * index, with a lookup from instance id to renderer on the side. The tests build small mappings,
 * then read them back from a stream, append scenes or remove them, and check that the
 * cross-references still point at the right entries. Edits made through the ForWriting accessors
 * leave the lookup and the indices unchecked until ValidateAndRebuild, a read, or a scene
 * operation deals with them. Inconsistent indices empty the whole mapping and log one error.
 */
#include "Runtime/Lighting/EnlightenSceneMapping.h"

#include "Runtime/Camera/Renderers/RendererLightmaps.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tests/Runtime/Camera/Renderers/RendererTestSupport.h"
#include "Tests/Runtime/Lighting/LightmapTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using LightmapTesting::Hash;
using LightmapTesting::MakeMapping;

namespace
{
// The mapping after a stored round trip: written natively and read back into a fresh one.
void ReadBack(EnlightenSceneMapping& source, EnlightenSceneMapping& target)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer write(kNoTransferOptions);
    write.Begin(sink);
    write.Transfer(source, "m_EnlightenSceneMapping");
    // The write has to be finished before its bytes are read. A failed ASSERT leaves only this
    // helper, so the calling test goes on with whatever the target holds.
    ASSERT_TRUE(write.Finish());
    MemoryCacheReader reader(data);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size());
    read.Transfer(target, "m_EnlightenSceneMapping");
    // This holds for damaged mappings too: bad indices are still a well-formed stream, and they
    // show up as a logged error and an emptied target instead.
    EXPECT_FALSE(read.IsCorrupted());
}

// Collects the owning system of each renderer in array order, so a single comparison shows both
// the order of the entries and their rebased ids.
std::vector<int32_t> SystemIds(const EnlightenSceneMapping& mapping)
{
    std::vector<int32_t> ids;
    for (const EnlightenRendererInformation& renderer : mapping.GetRenderers())
        ids.push_back(renderer.systemId);
    return ids;
}
} // namespace

TEST(EnlightenSceneMapping, RendererLookupsAfterARead)
{
    // Stored out of instance-id order, with id 30 listed twice: the read rebuilds the lookup, and
    // the first entry of 30 answers.
    EnlightenSceneMapping stored = MakeMapping(2, 1, 2, 0, 1);
    dynamic_array<EnlightenRendererInformation>& renderers = stored.GetRenderersForWriting();
    // With two renderers per system, the first two ids belong to system 0 and the last two to
    // system 1, so id 30 occurs in both.
    const int32_t ids[] = {40, 30, 10, 30};
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        renderers[i].renderer.SetInstanceID(ids[i]);
        // Distinct hashes tell the duplicates apart: Hash(101) comes from the first entry of 30,
        // Hash(103) would come from the second.
        renderers[i].instanceHash = Hash(100 + int(i));
    }
    EnlightenSceneMapping mapping;
    ReadBack(stored, mapping);

    // Four entries but three distinct ids, since the duplicate gets no place of its own.
    ASSERT_EQ(mapping.GetRendererLookup().size(), 3u);
    const EnlightenRendererInformation* twice = mapping.FindRendererInformation(30);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice, &mapping.GetRenderers()[1]);
    EXPECT_EQ(mapping.GetInstanceHash(30), Hash(101));
    EXPECT_EQ(mapping.GetRendererInputSystemHash(40), mapping.GetSystems()[0].inputSystemHash);
    EXPECT_EQ(mapping.GetRendererInputSystemHash(10), mapping.GetSystems()[1].inputSystemHash);
    // An id that is not mapped.
    EXPECT_EQ(mapping.FindRendererInformation(20), nullptr);
    // The hash getters have no null to return, so a zero hash stands for an id that was not found.
    EXPECT_TRUE(mapping.GetRendererInputSystemHash(20).IsZero());
    EXPECT_TRUE(mapping.GetInstanceHash(20).IsZero());
}

TEST(EnlightenSceneMapping, SystemAndAtlasLookups)
{
    // Five systems in two atlases, with two renderers per system and instance ids from 1.
    const EnlightenSceneMapping mapping = MakeMapping(5, 2, 2, 1, 7);
    EXPECT_EQ(mapping.GetSystemFirstRenderer(-1), nullptr);
    EXPECT_EQ(mapping.GetSystemFirstRenderer(5), nullptr);
    // Renderers lie in system order, so system 3 starts at entry 3 * 2 = 6.
    EXPECT_EQ(mapping.GetSystemFirstRenderer(3), &mapping.GetRenderers()[6]);
    EXPECT_EQ(mapping.GetSystemRendererCount(3), 2u);
    EXPECT_EQ(mapping.GetSystemRendererCount(5), 0u);
    EXPECT_EQ(mapping.GetSystemRendererCount(-1), 0u);

    // This is index 4, the last system, which lies in the second atlas.
    const Hash128 fourth = mapping.GetSystems()[4].inputSystemHash;
    EXPECT_EQ(mapping.FindSystemIndexByInputHash(fourth), 4);
    EXPECT_EQ(mapping.FindSystemByInputHash(fourth), &mapping.GetSystems()[4]);
    EXPECT_EQ(mapping.GetSystemAtlasByInputHash(fourth), &mapping.GetSystemAtlases()[1]);
    EXPECT_EQ(mapping.FindSystemIndexByInputHash(Hash(999)), -1);
    EXPECT_EQ(mapping.GetSystemAtlasByInputHash(Hash(999)), nullptr);
    // A null system is accepted, so the result of a failed system lookup can be passed straight
    // on.
    EXPECT_EQ(mapping.GetSystemAtlas(nullptr), nullptr);

    dynamic_array<Hash128> hashes;
    mapping.GetRadiositySystemHashes(hashes);
    // One hash per system, in system order, so an index into this list is also a system index.
    ASSERT_EQ(hashes.size(), 5u);
    EXPECT_EQ(hashes[2], mapping.GetSystems()[2].radiositySystemHash);
}

TEST(EnlightenSceneMapping, TerrainChunks)
{
    // Systems 1-4 are the 2 x 2 chunks of terrain 500, whose entry is the first of system 1.
    EnlightenSceneMapping mapping = MakeMapping(5, 1, 1, 1, 3);
    // With one renderer per system, entry 1 is the renderer of system 1, where the terrain entry
    // below starts.
    mapping.GetRenderersForWriting()[1].renderer.SetInstanceID(500);
    mapping.GetRenderersForWriting()[1].instanceHash = Hash(77);
    mapping.GetTerrainChunksForWriting().push_back(EnlightenTerrainChunksInformation{1, 2, 2});
    // The id was changed behind the lookup's back; without the rebuild a search for 500 would
    // depend on stale data.
    ASSERT_TRUE(mapping.ValidateAndRebuild());

    int32_t first = -1, x = 0, y = 0;
    ASSERT_TRUE(mapping.FindTerrainChunks(500, first, &x, &y));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 2);
    // Id 1 is mapped, but its system 0 starts no terrain. The counts are optional and left out
    // here.
    EXPECT_FALSE(mapping.FindTerrainChunks(1, first));
    EXPECT_EQ(mapping.GetInstanceHash(500), Hash(77));

    const Hash128 chunkHash[4] = {mapping.GetSystems()[1].inputSystemHash, mapping.GetSystems()[2].inputSystemHash,
                                  mapping.GetSystems()[3].inputSystemHash, mapping.GetSystems()[4].inputSystemHash};
    // Chunks run along x first, then y: chunk j has column j % 2 and row j / 2, and each covers
    // 1/2 of the terrain per axis. Chunk 2 is column 0, row 1, which gives the offset (0, 0.5).
    const GIScaleOffset expected[4] = {{0.5f, 0.5f, 0, 0},
                                       {0.5f, 0.5f, 0.5f, 0},
                                       {0.5f, 0.5f, 0, 0.5f},
                                       {0.5f, 0.5f, 0.5f, 0.5f}};
    for (int j = 0; j < 4; ++j)
    {
        GIScaleOffset st;
        ASSERT_TRUE(mapping.GetTerrainChunkScaleOffset(500, chunkHash[j], st)) << j;
        EXPECT_EQ(st, expected[j]) << j;
    }
    GIScaleOffset st;
    // System 0 lies just before the terrain's run of systems 1 to 4.
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(500, mapping.GetSystems()[0].inputSystemHash, st));
    // Id 4 is the renderer of system 3, which is inside the run but not its first system, so it
    // does not count as the terrain.
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(4, chunkHash[0], st));

    // Only an entry's first system answers for its counts.
    EXPECT_TRUE(mapping.GetTerrainChunkCounts(chunkHash[0], x, y));
    EXPECT_FALSE(mapping.GetTerrainChunkCounts(chunkHash[1], x, y));
}

TEST(EnlightenSceneMapping, AppendRebasesTheNewEntries)
{
    EnlightenSceneMapping mapping = MakeMapping(5, 2, 2, 1, 1);
    // Labels the five systems already present as scene 11; the append below adds its own range
    // after them.
    mapping.AdoptScene(11);
    EnlightenSceneMapping loaded = MakeMapping(3, 2, 1, 101, 2);
    loaded.GetTerrainChunksForWriting().push_back(EnlightenTerrainChunksInformation{1, 2, 1});
    loaded.GetProbesetsForWriting().push_back(Hash(5));
    ASSERT_TRUE(loaded.ValidateAndRebuild());

    // The entries go behind 10 renderers, 5 systems and 2 atlases, so each stored index grows by
    // the size of the array it points into: renderer 0 becomes 10, atlas 1 becomes 3 and the
    // terrain's system 1 becomes 6.
    mapping.AppendScene(22, loaded);
    ASSERT_EQ(mapping.GetSystems().size(), 8u);
    EXPECT_EQ(mapping.GetSystems()[5].rendererIndex, 10u);
    EXPECT_EQ(mapping.GetSystems()[7].rendererIndex, 12u);
    EXPECT_EQ(mapping.GetSystems()[5].atlasIndex, 2);
    EXPECT_EQ(mapping.GetSystems()[7].atlasIndex, 3);
    const std::vector<EnlightenSceneMapping::SceneRange> ranges(mapping.GetSceneRanges().begin(),
                                                                mapping.GetSceneRanges().end());
    // A range holds the scene, its first system and its number of systems.
    EXPECT_EQ(ranges, (std::vector<EnlightenSceneMapping::SceneRange>{{11, 0, 5}, {22, 5, 3}}));
    EXPECT_EQ(SystemIds(mapping), (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 7}));
    EXPECT_EQ(mapping.GetSystemAtlases()[2].firstSystemId, 5);
    EXPECT_EQ(mapping.GetTerrainChunks()[0].firstSystemId, 6);
    // Probesets are not carried over by an append, although the loaded mapping has one.
    EXPECT_TRUE(mapping.GetProbesets().empty());
    // The appended renderers are found through the rebuilt lookup.
    EXPECT_EQ(mapping.GetRendererInputSystemHash(102), loaded.GetSystems()[1].inputSystemHash);
    EXPECT_TRUE(mapping.IsValid());

    // A mapping appended to itself doubles, still consistent.
    mapping.AppendScene(33, mapping);
    EXPECT_EQ(mapping.GetSystems().size(), 16u);
    EXPECT_EQ(mapping.GetSystems()[8].rendererIndex, 13u);
    EXPECT_TRUE(mapping.IsValid());
}

TEST(EnlightenSceneMapping, RemoveSceneShiftsLaterEntries)
{
    // Three scenes: 2 systems in 1 atlas, 3 systems in 2 atlases, 1 system in 1 atlas.
    EnlightenSceneMapping mapping = MakeMapping(2, 1, 2, 1, 1);
    mapping.AdoptScene(1);
    mapping.AppendScene(2, MakeMapping(3, 2, 1, 101, 2));
    mapping.AppendScene(3, MakeMapping(1, 1, 2, 201, 3));
    // Copied by value, because the removal moves this system from index 5 to 2.
    const Hash128 lastSystem = mapping.GetSystems()[5].inputSystemHash;

    // The middle scene: its atlases 1 and 2 go, so indices from 3 on move down by 2.
    const LightmapIndexShift shift = mapping.RemoveScene(mapping.FindSceneRange(2));
    EXPECT_EQ(shift, (LightmapIndexShift{3, -2}));
    // The threshold fills the low 32 bits and the delta, as two's complement, the high ones:
    // 0xFFFFFFFE00000003.
    EXPECT_EQ(shift.Packed(), 3u | (uint64_t(uint32_t(-2)) << 32));
    EXPECT_EQ(mapping.GetSystems().size(), 3u);
    EXPECT_EQ(mapping.GetRenderers().size(), 6u);
    EXPECT_EQ(mapping.GetSystemAtlases().size(), 2u);
    // The removed scene had 3 renderers, so the last system's run moves from 4 + 3 = 7 back to 4,
    // and its atlas from 3 to 1.
    EXPECT_EQ(mapping.GetSystems()[2].rendererIndex, 4u);
    EXPECT_EQ(mapping.GetSystems()[2].atlasIndex, 1);
    EXPECT_EQ(mapping.GetSystemAtlases()[1].firstSystemId, 2);
    EXPECT_EQ(SystemIds(mapping), (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(mapping.FindSceneRange(2), -1);
    EXPECT_EQ(mapping.GetSceneRanges()[1], (EnlightenSceneMapping::SceneRange{3, 2, 1}));
    EXPECT_EQ(mapping.FindRendererInformation(101), nullptr);
    EXPECT_EQ(mapping.GetRendererInputSystemHash(202), lastSystem);

    // The last range moves nothing (the record none: every threshold bit set, delta 0); what is
    // left is still whole.
    EXPECT_EQ(LightmapIndexShift::None().Packed(), 0xFFFFFFFFull);
    EXPECT_EQ(LightmapIndexShift::None().Apply(65533), 65533);
    // Nothing lies behind the last scene, so no index kept elsewhere has to change.
    EXPECT_TRUE(mapping.RemoveScene(mapping.FindSceneRange(3)).IsNone());
    EXPECT_EQ(mapping.GetSystems().size(), 2u);
    EXPECT_EQ(mapping.GetSystemAtlases().size(), 1u);
    EXPECT_TRUE(mapping.IsValid());
    // A range that does not exist.
    EXPECT_TRUE(mapping.RemoveScene(5).IsNone());
    // -1 is what FindSceneRange gives for an unknown scene, so removing one that is not there
    // changes nothing.
    EXPECT_TRUE(mapping.RemoveScene(-1).IsNone());
    EXPECT_EQ(mapping.GetSystems().size(), 2u);
}

TEST(EnlightenSceneMapping, RemoveSceneDropsTheTerrainsOfItsSystems)
{
    EnlightenSceneMapping first = MakeMapping(3, 1, 1, 1, 1);
    first.GetTerrainChunksForWriting().push_back(EnlightenTerrainChunksInformation{1, 2, 1});
    ASSERT_TRUE(first.ValidateAndRebuild());
    EnlightenSceneMapping mapping = first;
    mapping.AdoptScene(1);
    // The same mapping goes in twice, so the second terrain starts at system 1 + 3 = 4.
    mapping.AppendScene(2, first);
    ASSERT_EQ(mapping.GetTerrainChunks().size(), 2u);

    mapping.RemoveScene(0);
    ASSERT_EQ(mapping.GetTerrainChunks().size(), 1u);
    // The surviving entry belonged to the second scene: 4 less the 3 removed systems is 1 again.
    EXPECT_EQ(mapping.GetTerrainChunks()[0].firstSystemId, 1);
    EXPECT_TRUE(mapping.IsValid());
}

TEST(EnlightenSceneMapping, StoredIndicesOutsideTheArraysEmptyTheMapping)
{
    struct Case
    {
        const char* name;
        std::function<void(EnlightenSceneMapping&)> damage;
    };
    // Each case breaks one rule in a mapping of 3 systems, 6 renderers and 2 atlases. The last
    // system's run is entries 4 and 5, so a size of 3 would end at 7.
    const Case cases[] = {
        {"systemId past the systems", [](EnlightenSceneMapping& m) { m.GetRenderersForWriting()[3].systemId = 3; }},
        {"negative systemId", [](EnlightenSceneMapping& m) { m.GetRenderersForWriting()[0].systemId = -1; }},
        {"rendererIndex past the renderers",
         [](EnlightenSceneMapping& m) { m.GetSystemsForWriting()[2].rendererIndex = 6; }},
        {"rendererSize past the renderers",
         [](EnlightenSceneMapping& m) { m.GetSystemsForWriting()[2].rendererSize = 3; }},
        {"rendererIndex plus rendererSize wrapping",
         [](EnlightenSceneMapping& m) {
             m.GetSystemsForWriting()[0].rendererIndex = 1;
             // In 32 bits 1 + 0xFFFFFFFF is 0, which a plain comparison of the sum with the 6
             // renderers would let through.
             m.GetSystemsForWriting()[0].rendererSize = 0xFFFFFFFFu;
         }},
        {"atlasIndex past the atlases", [](EnlightenSceneMapping& m) { m.GetSystemsForWriting()[1].atlasIndex = 2; }},
        {"negative atlasIndex", [](EnlightenSceneMapping& m) { m.GetSystemsForWriting()[1].atlasIndex = -1; }},
        {"atlas firstSystemId past the systems",
         [](EnlightenSceneMapping& m) { m.GetSystemAtlasesForWriting()[1].firstSystemId = 3; }},
        {"terrain firstSystemId past the systems",
         [](EnlightenSceneMapping& m) {
             m.GetTerrainChunksForWriting().push_back({3, 1, 1});
         }},
        {"terrain chunks past the systems",
         [](EnlightenSceneMapping& m) {
             // The start is valid, but 2 * 2 chunks from system 1 would end at 5, past the 3
             // systems.
             m.GetTerrainChunksForWriting().push_back({1, 2, 2});
         }},
        {"terrain without chunks",
         [](EnlightenSceneMapping& m) {
             // Nothing here reaches outside the arrays; the entry is refused for its zero count
             // alone.
             m.GetTerrainChunksForWriting().push_back({0, 0, 1});
         }},
        {"terrain chunk count overflowing",
         [](EnlightenSceneMapping& m) {
             // The product is 0x100010000, which does not fit in 32 bits.
             m.GetTerrainChunksForWriting().push_back({0, 0x10000, 0x10001});
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EnlightenSceneMapping stored = MakeMapping(3, 2, 2, 1, 1);
        // The mapping is not validated after the damage, so the bad index reaches the stream and
        // the read has to catch it.
        c.damage(stored);
        EnlightenSceneMapping mapping;
        LogCapture log;
        ReadBack(stored, mapping);
        ASSERT_EQ(log.Prints().size(), 1u);
        EXPECT_EQ(log.Prints()[0].level, 0) << "logged as an error";
        EXPECT_NE(log.Prints()[0].text.find("realtime GI scene mapping"), std::string::npos);
        // A single bad index costs everything, including entries that were sound, so no half-valid
        // mapping is left to index with.
        EXPECT_TRUE(mapping.GetRenderers().empty() && mapping.GetSystems().empty() &&
                    mapping.GetSystemAtlases().empty() && mapping.GetTerrainChunks().empty() &&
                    mapping.GetProbesets().empty() && mapping.GetRendererLookup().empty());
        EXPECT_EQ(mapping.FindRendererInformation(1), nullptr);
    }

    // The undamaged mapping reads silently and whole.
    EnlightenSceneMapping stored = MakeMapping(3, 2, 2, 1, 1);
    // Systems 1 and 2 end exactly at the system count, 1 + 2 * 1 = 3, which is still allowed.
    stored.GetTerrainChunksForWriting().push_back({1, 2, 1});
    EnlightenSceneMapping mapping;
    LogCapture log;
    ReadBack(stored, mapping);
    EXPECT_TRUE(log.Prints().empty());
    EXPECT_EQ(mapping.GetSystems().size(), 3u);
    EXPECT_EQ(mapping.GetRendererLookup().size(), 6u);
}

TEST(EnlightenSceneMapping, RemoveSceneNeverCutsPastTheArrays)
{
    // Systems whose renderer runs interleave across scenes: the cut is held inside the arrays and
    // what would be left names nothing, so the mapping goes with one error.
    EnlightenSceneMapping mapping = MakeMapping(2, 1, 2, 1, 1);
    mapping.AdoptScene(1);
    mapping.AppendScene(2, MakeMapping(2, 1, 2, 101, 2));
    // The broken values are left unvalidated so that RemoveScene meets them itself: there are 2
    // atlases, and 8 renderers against a run ending at 6 + 5 = 11. System 2 stays behind, yet its
    // run now starts among the renderers of the scene being removed.
    mapping.GetSystemsForWriting()[0].atlasIndex = 9;
    mapping.GetSystemsForWriting()[1].rendererIndex = 6;
    mapping.GetSystemsForWriting()[1].rendererSize = 5;
    mapping.GetSystemsForWriting()[2].rendererIndex = 0;
    LogCapture log;
    mapping.RemoveScene(0);
    EXPECT_EQ(log.Prints().size(), 1u);
    EXPECT_TRUE(mapping.GetSystems().empty());
    EXPECT_TRUE(mapping.GetRenderers().empty());
    EXPECT_EQ(mapping.GetSystemFirstRenderer(0), nullptr);
}

TEST(EnlightenSceneMapping, DynamicScaleOffsetUndoesTheStaticBatchTiling)
{
    // Lets the test choose the batch key; at the default of 0 the renderer counts as not batched.
    class BatchedRenderer : public RendererTesting::TestRenderer
    {
    public:
        int32_t GetStaticBatchKey() const override { return key; }
        int32_t key = 0;
    };
    EnlightenRendererInformation entry;
    entry.dynamicLightmapSTInSystem = {0.5f, 0.25f, 0.1f, 0.2f};
    BatchedRenderer renderer;
    const float tiling[4] = {2.0f, 4.0f, 0.5f, 0.25f};
    renderer.SetLightmapScaleOffset(1, tiling);

    // Without a renderer or without a batch there is no tiling to undo, so the stored value comes
    // back unchanged even though a tiling is set.
    EXPECT_EQ(GetDynamicLightmapScaleOffset(nullptr, entry), entry.dynamicLightmapSTInSystem);
    EXPECT_EQ(GetDynamicLightmapScaleOffset(&renderer, entry), entry.dynamicLightmapSTInSystem);
    renderer.key = 3;
    // Batched coordinates already carry the tiling, so it is divided out: the scale is 0.5 / 2 =
    // 0.25 and the offset 0.1 - 0.125 = -0.025. A coordinate u stored as 2u + 0.5 then gives 0.25
    // * (2u + 0.5) - 0.025 = 0.5u + 0.1, the entry's own mapping.
    const GIScaleOffset st = GetDynamicLightmapScaleOffset(&renderer, entry);
    EXPECT_FLOAT_EQ(st.x, 0.25f);
    EXPECT_FLOAT_EQ(st.y, 0.0625f);
    EXPECT_FLOAT_EQ(st.z, 0.1f - 0.5f * 0.5f / 2.0f);
    EXPECT_FLOAT_EQ(st.w, 0.2f - 0.25f * 0.25f / 4.0f);
}
