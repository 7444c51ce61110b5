// The GI data files (folders, names, opening with the archive fallback, the "ecm" image) and the
// GI data store (the load order and its failures, the probe positions, commits and drops, the
// on-demand buffers), over files in memory written by the kit's writers; the sorted hash sets; and
// the terrain chunks' scale-offsets and the fast emission path of a system's albedo buffers.
#include "Platform/GIKit/PrecomputedData.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIDataStore.h"
#include "Runtime/GI/Enlighten/MirelGeoStream.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/SortedHashSet.h"
#include "Tests/Runtime/GI/GIDataFileWriters.h"
#include "Tests/Runtime/GI/GISystemRecord.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace
{
namespace Geo = GIKit::Geo;
namespace Kit = GIKit::Enlighten;

// Bytes 0 to 15 become 0x00, 0x11, 0x22 and so on up to 0xff, then the two arguments replace the
// ends: MakeHash(0x0a, 3) is 0a 11 22 ... ee 03. Two hashes made here therefore differ at most in
// their first and last byte, and the first byte picks the folder the file goes into.
Hash128 MakeHash(uint8_t first, uint8_t last)
{
    Hash128 hash;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(hash.u64);
    for (int i = 0; i < 16; ++i)
        bytes[i] = uint8_t(i * 17);
    bytes[0] = first;
    bytes[15] = last;
    return hash;
}

using gi_test::WriteGIFile;
using gi_test::WriteProbeSetFiles;
using gi_test::WriteSystemFiles;

TEST(GIDataFiles, NamesAndFolders)
{
    // A first byte below 0x10 shows that the text keeps its leading zero. Sixteen bytes at two
    // digits each give the 32 characters, and the first two serve as the folder name.
    const Hash128 hash = MakeHash(0x0a, 0xff);
    const std::string text = Hash128ToString(hash).c_str();
    ASSERT_EQ(text.size(), 32u);
    ASSERT_EQ(text.substr(0, 2), "0a");
    EXPECT_EQ(std::string(MakeGIFileName(hash, "iws.neo").c_str()), "0a/" + text + ".iws.neo");
    EXPECT_EQ(std::string(MakeGIFileName(hash, "pos").c_str()), "0a/" + text + ".pos");
    // "GI" goes between the scene's directory and its name, and the name loses just its last
    // extension: "Level.x.scene" gives "Level.x", while the dot in the directory "a.b" is left
    // alone.
    EXPECT_STREQ(GetSceneGIFolder(-1, "Data/Scenes/Level.scene").c_str(), "Data/Scenes/GI/Level");
    EXPECT_STREQ(GetSceneGIFolder(-1, "/abs/a.b/Level.x.scene").c_str(), "/abs/a.b/GI/Level.x");
}

TEST(GIDataFiles, AMissingFileUnderTheArchiveIsTriedBesideItsLightmapsBeforeItIsReported)
{
    MemoryFileSystem* archive = new MemoryFileSystem("archive:/");
    GetFileSystem().AddHandler(archive);
    const Hash128 hash = MakeHash(0x0a, 1);
    const core::string name = MakeGIFileName(hash, "rsc.neo");
    {
        // The file is written under Data/Lightmaps alone, while the open below asks for
        // Data/GI/Level, so that open can succeed only through the fallback.
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(("archive:/Data/Lightmaps/" + std::string(name.c_str())).c_str(), kFileModeWrite));
        file.Close();
    }
    {
        LogCapture log;
        FileAccessor opened;
        EXPECT_TRUE(OpenGIFile(opened, "archive:/Data/GI/Level", name, false));
        opened.Close();
        EXPECT_EQ(log.Text(), "");

        // A hash that was written nowhere, so the fallback misses too. The last argument silences
        // the report. The quiet call comes first because the log accumulates: one message after
        // the loud call proves that the quiet one added none.
        const core::string other = MakeGIFileName(MakeHash(0x0b, 2), "rsc.neo");
        FileAccessor missing;
        EXPECT_FALSE(OpenGIFile(missing, "archive:/Data/GI/Level", other, true));
        EXPECT_EQ(log.Text(), "") << "quiet";
        EXPECT_FALSE(OpenGIFile(missing, "archive:/Data/GI/Level", other, false));
        EXPECT_EQ(CountOf(log.Text(), "Failed opening GI file: '" + std::string(other.c_str()) + "'."), 1u)
            << log.Text();
        // The name is the one that does exist in the archive's lightmap folder, so a fallback
        // applied to this folder as well would wrongly find it.
        EXPECT_FALSE(OpenGIFile(missing, "mem:/elsewhere/GI/Level", name, true)) << "no fallback outside the archive";
    }
    // The accessors bound to the archive's entries are gone before it is.
    GetFileSystem().RemoveHandler(archive);
    delete archive;
}

TEST(GIDataFiles, TheClusterImageTakesNoNegativeSizeAndNoCountItsFileCannotHold)
{
    // One file to read: the two sizes in its header, the number of texel bytes that follow, the
    // expected result of the read, and whether the image should own pixels afterwards. The last
    // two are separate because an empty image reads successfully without pixels.
    struct Case
    {
        const char* what;
        int32_t width;
        int32_t height;
        size_t texelBytes;
        bool ok;
        bool hasPixels;
    };
    // A texel takes 4 bytes, so 2 x 3 needs 24 and 20 is one short. The pair -2, -2 multiplies to
    // 4 texels, exactly the 16 bytes supplied, so only a check of the signs can refuse it. 0x7fff
    // squared times 4 is 4294705156, which passes the signed 32-bit range and must not wrap to a
    // small count.
    const Case cases[] = {
        {"whole", 2, 3, 24, true, true},
        {"width 0 reads as empty", 0, 5, 0, true, false},
        {"negative sizes whose product is positive", -2, -2, 16, false, false},
        {"one negative size", -1, 4, 16, false, false},
        {"more texels than the file holds", 0x7fff, 0x7fff, 64, false, false},
        {"one texel short", 2, 3, 20, false, false},
    };
    for (const Case& c : cases)
    {
        GetFileSystem().AcquireMemoryFileSystem();
        {
            FileAccessor file;
            // Each case rewrites the same path, so opening for writing has to drop the earlier
            // content: the last case writes 8 + 20 bytes where the one before left 8 + 64.
            ASSERT_TRUE(file.OpenPath("mem:/gi-ecm/image", kFileModeWrite));
            uint64_t written = 0;
            const int32_t sizes[2] = {c.width, c.height};
            // The header is width then height as two 32-bit integers, with the texels directly
            // after it.
            file.Write(8, sizes, &written);
            const std::vector<uint8_t> texels(c.texelBytes, 0x5A);
            if (!texels.empty())
                file.Write(texels.size(), texels.data(), &written);
            file.Close();
        }
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath("mem:/gi-ecm/image", kFileModeRead));
        RGBXImage* image = CreateRGBXImage(0, 0);
        {
            // The stream refers to the accessor, so its scope ends before the file is closed.
            MirelGeoStream stream(file);
            EXPECT_EQ(ReadRGBXImage(*image, stream), c.ok) << c.what;
        }
        file.Close();
        EXPECT_EQ(image->pixels != nullptr, c.hasPixels) << c.what;
        if (c.hasPixels)
        {
            // Index 23 is the last byte of 2 x 3 x 4, which shows that the read filled the image
            // to its end.
            EXPECT_EQ(static_cast<uint8_t*>(image->pixels)[23], 0x5A);
        }
        DestroyRGBXImage(image);
    }
    // Creation has its own guard against two negative sizes whose product is positive, and an
    // image without pixels can still be destroyed.
    RGBXImage* made = CreateRGBXImage(-2, -2);
    EXPECT_EQ(made->pixels, nullptr);
    DestroyRGBXImage(made);
}

TEST(GIDataStore, ASystemWithoutVisibilityStillReadsItsOtherFilesAndIsReportedOnce)
{
    const core::string folder = "mem:/gi-store/novis/GI/Level";
    const Hash128 hash = MakeHash(0x0a, 3);
    WriteSystemFiles(folder, hash, "vis");
    GIDataStore store;
    LogCapture log;
    dynamic_array<Hash128> hashes;
    hashes.push_back(hash);
    // The load returns false because one file failed, yet the record stays in the store with what
    // could be read, as the checks below show.
    EXPECT_FALSE(LoadSystemData(store, folder, hashes));
    EXPECT_EQ(CountOf(log.Text(),
                      "Failed opening GI file: '" + std::string(MakeGIFileName(hash, "vis").c_str()) + "'."),
              1u)
        << log.Text();
    EXPECT_EQ(CountOf(log.Text(),
                      "Failed loading Enlighten system data for hash: 0x" + std::string(Hash128ToString(hash).c_str())),
              1u);
    // Two in all, the file's line and the system's line, so none of the other five files was
    // reported.
    EXPECT_EQ(CountOf(log.Text(), "Failed"), 2u) << log.Text();

    RadiosityData* record = store.FindSystemData(hash);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->inputWorkspace, nullptr);
    EXPECT_EQ(record->visibilityData, nullptr);
    EXPECT_NE(record->radSystemCore, nullptr);
    EXPECT_NE(record->directionalityTexture, nullptr);
    ASSERT_NE(record->clusterImage, nullptr);
    // The writer's image is 3 x 2, so this width comes from the file's content.
    EXPECT_EQ(record->clusterImage->width, 3);
    EXPECT_NE(record->materialData, nullptr);
    EXPECT_TRUE(store.GetPendingSystems().Contains(hash));

    // Held already: nothing is read again.
    log.Clear();
    // The result is true although the visibility is still null: a record that is held counts as
    // loaded, complete or not. Trying the missing file again takes a RemoveSystemData first, which
    // also clears the pending entry.
    EXPECT_TRUE(LoadSystemData(store, folder, hashes));
    EXPECT_EQ(log.Text(), "");
    store.RemoveSystemData(hash);
    EXPECT_EQ(store.FindSystemData(hash), nullptr);
    EXPECT_FALSE(store.GetPendingSystems().Contains(hash));
}

TEST(GIDataStore, AFailedTextureOrImageRemovesTheWholeSystem)
{
    for (const char* skip : {"rgb", "ecm"})
    {
        // Each pass needs a folder of its own. The memory files outlive the pass, so in a shared
        // folder the "ecm" written by the first pass would be found by the second, which expects
        // it to be missing.
        const core::string folder(("mem:/gi-store/no-" + std::string(skip)).c_str());
        const Hash128 hash = MakeHash(0x0c, 4);
        WriteSystemFiles(folder, hash, skip);
        GIDataStore store;
        LogCapture log;
        // This makes the record first, so the failure below has something to remove: the workspace
        // already read goes with it, and so does the pending entry.
        EXPECT_TRUE(store.LoadInputWorkspace(folder, hash));
        EXPECT_FALSE(store.LoadSystemCore(folder, hash)) << skip;
        EXPECT_EQ(store.FindSystemData(hash), nullptr) << skip;
        EXPECT_TRUE(store.GetPendingSystems().empty());
    }
}

TEST(GIDataStore, APositionFileShortOfItsCountDropsTheProbeSetWithItsCore)
{
    const core::string folder = "mem:/gi-store/probes";
    const Hash128 good = MakeHash(0x0d, 5);
    const Hash128 cut = MakeHash(0x0e, 6);
    WriteProbeSetFiles(folder, good);
    WriteProbeSetFiles(folder, cut);
    // Count 3, then 36 bytes: 40 in all.
    WriteGIFile(folder, cut, "pos", [](Geo::IGeoStream& s) {
        // Three positions of four floats need 48 bytes. 36 would be enough for three floats each,
        // so a reader that took the wrong stride would accept this file.
        const uint8_t zeros[36] = {};
        return Geo::WriteU32(s, 3) && s.Write(zeros, 1, 36) == 36;
    });
    GIDataStore store;
    LogCapture log;
    dynamic_array<Hash128> hashes;
    hashes.push_back(good);
    hashes.push_back(cut);
    EXPECT_FALSE(LoadProbeSetData(store, folder, hashes));
    EXPECT_EQ(CountOf(log.Text(), "Failed reading from: '" + std::string(MakeGIFileName(cut, "pos").c_str()) + "'.\n"),
              1u);
    // A probe set's failure gives one line only, without the summary line that a system's failure
    // adds.
    EXPECT_EQ(CountOf(log.Text(), "Failed"), 1u) << log.Text();
    EXPECT_EQ(store.FindProbeSetData(cut), nullptr);
    ProbeSetData* kept = store.FindProbeSetData(good);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->positions, nullptr);
    EXPECT_EQ(kept->positions->size(), 3u);
    // The writer gives position i an x of i, so the third one holds 2.
    EXPECT_EQ(kept->positions->GetData()[2].x, 2.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(kept->positions->GetData()) % 16, 0u);
    EXPECT_EQ(kept->probeSetCore->probeCount, 3u);

    // A count far past the file fails at its short read.
    WriteGIFile(folder, cut, "pos", [](Geo::IGeoStream& s) { return Geo::WriteU32(s, 0xFFFFFFFFu); });
    log.Clear();
    // The log was cleared and the set was dropped above, so this load starts over and the count
    // covers it alone.
    EXPECT_FALSE(store.LoadProbeSet(folder, cut));
    EXPECT_EQ(CountOf(log.Text(), "Failed reading from"), 1u);
}

TEST(GIDataStore, AWrongHeaderGivesNoObject)
{
    const core::string folder = "mem:/gi-store/header";
    const Hash128 hash = MakeHash(0x0f, 7);
    WriteGIFile(folder, hash, "rsc.neo", [](Geo::IGeoStream& s) { return Geo::WriteHeader(s, 35); });
    WriteGIFile(folder, hash, "caw", [](Geo::IGeoStream& s) {
        return Geo::WriteU32(s, 0xAD105175u) && Geo::WriteU32(s, Kit::ClusterAlbedoWorkspaceMaterialData::kVersion);
    });
    // Both files exist and open, so the failures come from reading, and the log says "Failed
    // reading from" rather than "Failed opening". The output pointers stay null, which leaves the
    // caller nothing to release.
    LogCapture log;
    Kit::RadSystemCore* core = nullptr;
    Kit::ClusterAlbedoWorkspaceMaterialData* material = nullptr;
    EXPECT_FALSE(ReadSystemCoreFile(folder, hash, core));
    EXPECT_FALSE(ReadMaterialDataFile(folder, hash, material));
    EXPECT_EQ(core, nullptr);
    EXPECT_EQ(material, nullptr);
    EXPECT_EQ(CountOf(log.Text(), "Failed reading from"), 2u);
}

TEST(GIDataStore, CommitsDropsAndOnDemandBuffers)
{
    const core::string folder = "mem:/gi-store/commit";
    const Hash128 a = MakeHash(0x10, 8);
    const Hash128 b = MakeHash(0x11, 9);
    WriteSystemFiles(folder, a);
    WriteSystemFiles(folder, b);
    GIDataStore store;
    dynamic_array<Hash128> hashes;
    hashes.push_back(a);
    hashes.push_back(b);
    ASSERT_TRUE(LoadSystemData(store, folder, hashes));
    // Committing moves the two hashes from the pending set to the loaded one. A second commit with
    // nothing pending must neither empty the loaded set nor add to it.
    store.CommitPendingData();
    EXPECT_EQ(store.GetLoadedSystems().size(), 2u);
    EXPECT_TRUE(store.GetPendingSystems().empty());
    store.CommitPendingData();
    EXPECT_EQ(store.GetLoadedSystems().size(), 2u);
    // The commits changed the set without working out its digest, so it is still marked as out of
    // date.
    EXPECT_TRUE(store.GetLoadedSystems().IsDigestDirty());

    RadiosityData* record = store.FindSystemData(a);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(record->GetAlbedoSize(width, height));
    EXPECT_EQ(width, 4);
    // Peek reports what exists without making it, so it has to be asked before the Get call below,
    // which allocates on first use.
    EXPECT_EQ(record->PeekAlbedoTextureData(), nullptr);
    uint8_t* albedo = record->GetAlbedoTextureData();
    ASSERT_NE(albedo, nullptr);
    // The size comes from the system core, 4 x 2 texels of 4 bytes, so index 31 is the last byte:
    // the new buffer is zeroed to its end.
    EXPECT_EQ(albedo[4 * 2 * 4 - 1], 0);
    EXPECT_NE(record->GetDynamicMaterialWorkspace(), nullptr);
    EXPECT_NE(record->GetAlbedoBuffer(), nullptr);
    // The count is that of the input workspace, which was written with two clusters.
    EXPECT_EQ(record->GetEmissiveBuffer()->clusterCount, 2u);

    // Without material data nothing is made on demand.
    RadiosityData* other = store.FindSystemData(b);
    Kit::ReleaseClusterAlbedoWorkspaceMaterialData(other->materialData);
    // The pointer is cleared as soon as its data is released, because the getters below look at it
    // and the record is dropped later on.
    other->materialData = nullptr;
    EXPECT_EQ(other->GetAlbedoTextureData(), nullptr);
    EXPECT_EQ(other->GetEmissiveTextureData(), nullptr);
    EXPECT_EQ(other->GetAlbedoBuffer(), nullptr);
    EXPECT_EQ(other->GetEmissiveBuffer(), nullptr);
    EXPECT_EQ(other->GetDynamicMaterialWorkspace(), nullptr);

    // The set names the systems to keep. Dropping takes the others out of both the records and the
    // loaded set, and an empty set therefore drops everything.
    SortedHashSet keep;
    keep.Add(b);
    store.DropSystemsNotIn(keep);
    EXPECT_EQ(store.FindSystemData(a), nullptr);
    EXPECT_NE(store.FindSystemData(b), nullptr);
    EXPECT_EQ(store.GetLoadedSystems().size(), 1u);
    SortedHashSet none;
    store.DropSystemsNotIn(none);
    EXPECT_EQ(store.GetSystemDataCount(), 0u);
}

TEST(SortedHashSet, OrderDuplicatesDigestsAndDiffs)
{
    const Hash128 h1 = MakeHash(1, 0);
    const Hash128 h2 = MakeHash(2, 0);
    const Hash128 h3 = MakeHash(3, 0);
    Hash128 high; // sorts by the first word as unsigned: all ones comes last
    high.u64[0] = ~0ull;
    SortedHashSet a;
    SortedHashSet b;
    // The two sets get the same four hashes in different orders, with h1 twice in the first. Diff
    // is the first query after the adds, so it must itself work on sorted entries without
    // duplicates.
    for (const Hash128& h : {h3, high, h1, h2, h1})
        a.Add(h);
    for (const Hash128& h : {h2, h1, high, h3})
        b.Add(h);
    SortedHashSet::List toAdd;
    SortedHashSet::List toRemove;
    a.Diff(b, toAdd, toRemove);
    EXPECT_TRUE(toAdd.empty());
    EXPECT_TRUE(toRemove.empty());
    EXPECT_TRUE(a.Equals(b));
    ASSERT_EQ(a.size(), 4u) << "the duplicate is gone";
    EXPECT_TRUE(a.GetEntries()[0] == h1);
    EXPECT_TRUE(a.GetEntries()[3] == high);

    b.Remove(h2);
    b.Add(MakeHash(4, 0));
    b.Add(MakeHash(0, 0));
    // The argument is the target state: toAdd is what b has and a lacks, toRemove what a has and b
    // lacks. Here a holds 1, 2, 3 and high, and b holds 0, 1, 3, 4 and high, giving 0 and 4 to add
    // and 2 to remove. The lists come out sorted, although 4 was added before 0.
    a.Diff(b, toAdd, toRemove);
    ASSERT_EQ(toAdd.size(), 2u);
    EXPECT_TRUE(toAdd[0] == MakeHash(0, 0));
    EXPECT_TRUE(toAdd[1] == MakeHash(4, 0));
    ASSERT_EQ(toRemove.size(), 1u);
    EXPECT_TRUE(toRemove[0] == h2);

    SortedHashSet single;
    single.Add(h1);
    // Asking for the digest here matters to the end of the test: one kept from this call has to be
    // discarded when the last entry goes, since an empty set's digest is zero. Removing a hash
    // that is not there, as with h3, changes nothing.
    EXPECT_FALSE(single.GetDigest().IsZero());
    single.Remove(h3);
    EXPECT_EQ(single.size(), 1u);
    single.Remove(h1);
    EXPECT_TRUE(single.empty());
    EXPECT_TRUE(single.GetDigest().IsZero());
}

TEST(SortedHashSet, TheKeyedVariantOrdersAndFindsByTheHashAlone)
{
    KeyedSortedHashSet<int32_t> lights;
    lights.Add({MakeHash(5, 0), 50});
    lights.Add({MakeHash(1, 0), 10});
    lights.Add({MakeHash(5, 0), 51});
    SortedHashSet hashes;
    hashes.Add(MakeHash(1, 0));
    hashes.Add(MakeHash(5, 0));
    // The values take no part in the digest, and the repeated key must be gone before it is
    // computed; otherwise three entries could not match the plain set's two.
    EXPECT_TRUE(lights.GetDigest() == hashes.GetDigest());
    ASSERT_EQ(lights.size(), 2u);
    ASSERT_NE(lights.Find(MakeHash(5, 0)), nullptr);
    EXPECT_EQ(lights.Find(MakeHash(5, 0))->value, 50) << "the first inserted survives";
    EXPECT_EQ(lights.Find(MakeHash(6, 0)), nullptr);
}

} // namespace

// --- A system's albedo and emission buffers ---

TEST(GIAlbedoBuffers, TerrainChunksComposeTheirScaleOffsetWithTheTerrains)
{
    // Each array is a scale in x and y followed by an offset. The first one's scale also applies
    // to the second one's offset: 0.25 + 0.1 x 0.5 = 0.3 and 0 + 0.2 x 0.5 = 0.1. Composed the
    // other way round, the x offset would be 0.25 x 2 + 0.1 = 0.6, so these values tell the two
    // orders apart.
    const float s[4] = {0.5f, 0.5f, 0.25f, 0.0f};
    const float t[4] = {2.0f, 2.0f, 0.1f, 0.2f};
    float out[4];
    ComposeTerrainChunkScaleOffset(s, t, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    EXPECT_FLOAT_EQ(out[2], 0.3f);
    EXPECT_FLOAT_EQ(out[3], 0.1f);
}

// The fast path hands the kit the colour converted to linear (alpha as given) for the renderer's
// material, and rebuilds the emissive buffer; an unknown material or a missing record is refused.
TEST(GIAlbedoBuffers, FastEmissionPassesTheLinearColourToTheRenderersMaterial)
{
    RadiosityData record;
    gi_test::MakeSystemRecord(record, 4, 2);
    GIRendererSystemIds ids;
    // The material is looked up by the renderer's instance hash, so the ids must carry the same
    // two words as the record's material.
    ids.instanceHash.u64[0] = gi_test::kMaterialId.low;
    ids.instanceHash.u64[1] = gi_test::kMaterialId.high;
    struct Case
    {
        std::array<float, 4> colour;
        std::array<float, 4> expected;
    };
    // The sRGB curve takes 0.5 to 0.2140411, where a plain power of 2.2 would give about 0.2176,
    // well outside the tolerance. White maps to itself, and its alpha of 0.5 would show a
    // conversion applied to alpha by mistake.
    const Case cases[] = {
        {{1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}},
        {{0.5f, 0.5f, 0.5f, 1}, {0.2140411f, 0.2140411f, 0.2140411f, 1}},
    };
    for (const Case& c : cases)
    {
        // Both cases go through the same record, so the second also shows that a new colour
        // replaces the earlier one.
        ASSERT_TRUE(UpdateSystemEmissionFast(ids, &record, c.colour.data()));
        const Kit::DynamicMaterial& material = record.dynamicMaterialWorkspace->Materials()[0];
        EXPECT_EQ(material.dynamicEmission, 1u);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(material.emissiveColour[i], c.expected[size_t(i)], 1e-5f) << "channel " << i;
    }
    GIRendererSystemIds unknown;
    unknown.instanceHash.u64[0] = 99;
    const float colour[4] = {1, 1, 1, 1};
    EXPECT_FALSE(UpdateSystemEmissionFast(unknown, &record, colour));
    EXPECT_FALSE(UpdateSystemEmissionFast(ids, nullptr, colour));
    // Released last, because the calls above work on the workspace the record holds.
    record.Release();
}
