// The GI kit's allocator, its precomputed objects' files (round trips, headers, cuts, counts past
// the end) and its albedo helpers.
#include "Platform/GIKit/Albedo.h"
#include "Platform/GIKit/PrecomputedData.h"
#include "Tests/Platform/GIKit/GIKitTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace
{
namespace Geo = GIKit::Geo;
namespace Kit = GIKit::Enlighten;
using gikit_test::CountingAllocator;
using gikit_test::MemoryStream;
using gikit_test::ScopedAllocator;

TEST(GIKitAllocator, AlignsTo16AndFreesNullHarmlessly)
{
    Geo::AnsiAllocator allocator;
    for (size_t align : {size_t(1), size_t(4), size_t(16), size_t(64)})
    {
        void* p = allocator.Allocate(3, align, __FILE__, __LINE__, "test");
        ASSERT_NE(p, nullptr);
        // Requests below 16 are still held to 16, while 64 must be honoured in full.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % std::max<size_t>(align, 16), 0u) << align;
        allocator.Free(p, __FILE__, __LINE__, "test");
    }
    allocator.Free(nullptr, __FILE__, __LINE__, "test");
    GEO_FREE(nullptr);

    // While the scope lives, GEO_ALLOC and GEO_FREE go through the counting allocator, so its live
    // count shows that each macro reached it.
    CountingAllocator counting;
    ScopedAllocator scope(counting);
    void* p = GEO_ALLOC(10, 1);
    EXPECT_EQ(counting.live, 1);
    GEO_FREE(p);
    EXPECT_EQ(counting.live, 0);
}

// One kind of object: how to write a sample, read it back, compare and release it.
struct Kind
{
    // Labels failures, and also steers the test: the name "vis" skips the version check.
    const char* name;
    std::function<bool(MemoryStream&)> writeSample;
    std::function<bool(MemoryStream&)> readsBack; // reads, checks against the sample, releases
};

// The two halves differ, so a reader that swapped them would fail the comparison.
const Geo::GeoGuid kGuid{0x0123456789abcdefull, 0xfedcba9876543210ull};

// The arrays are static because the returned lambdas use them after this function has ended. The
// written objects only borrow them and are never passed to a Release function, unlike the objects
// the readers return.
std::vector<Kind> Kinds()
{
    // The second point carries the values that are checked: y 5, cluster 1, normal along y, texel
    // (3, 1). Both clusters stay below the sample's clusterCount of 2.
    static Kit::InputPoint points[] = {{1, 2, 3, 0}, {4, 5, 6, 1, 0, 1, 0, 3, 1}};
    static uint8_t block[] = {9, 8, 7, 6, 5};
    // The fields are cluster, target and weight. Targets 3 and 0 fit both users of this array: the
    // 4 by 2 output with 8 texels and the set of 4 probes.
    static Kit::ClusterTransfer transfers[] = {{0, 3, 0.5f}, {1, 0, 0.25f}};
    // The ranges meet without overlapping: clusters 0 to 1 belong to the first system, 2 to 5 to
    // the second. Overlapping ranges would be refused on reading.
    static Kit::TransferSource sources[] = {{{5, 6}, 0, 2}, {{7, 8}, 2, 4}};
    static Kit::MaterialEntry materials[] = {{{1, 2}, 4, 0}, {{3, 4}, 2, 1}};
    return {
        {"iws",
         [](MemoryStream& s) {
             Kit::InputWorkspace w;
             w.guid = kGuid;
             w.clusterCount = 2;
             w.pointCount = 2;
             w.points = points;
             return Kit::WriteInputWorkspace(s, w);
         },
         [](MemoryStream& s) {
             Kit::InputWorkspace* w = Kit::ReadInputWorkspace(s);
             // The null test comes first because a refused file yields a null pointer. The result
             // is stored before the release, as the fields cannot be read afterwards, and Release
             // is called on null too.
             const bool same = w && w->guid == kGuid && w->clusterCount == 2 && w->pointCount == 2 &&
                               w->points[1].y == 5 && w->points[1].cluster == 1 && w->points[1].ny == 1 &&
                               w->points[1].texelX == 3 && w->points[1].texelY == 1;
             Kit::ReleaseInputWorkspace(w);
             return same;
         }},
        {"vis",
         [](MemoryStream& s) {
             Kit::PrecomputedVisibilityData v;
             v.length = sizeof(block);
             v.block = block;
             return Kit::WritePrecomputedVisibilityData(s, v);
         },
         [](MemoryStream& s) {
             Kit::PrecomputedVisibilityData* v = Kit::ReadPrecomputedVisibilityData(s);
             const bool same = v && v->length == 5 && v->block[4] == 5;
             Kit::ReleasePrecomputedVisibilityData(v);
             return same;
         }},
        {"rsc",
         [](MemoryStream& s) {
             Kit::RadSystemCore c;
             c.guid = kGuid;
             c.outputWidth = 4;
             c.outputHeight = 2;
             c.outputCount = 2;
             c.sourceCount = 2;
             c.sources = sources;
             c.transferCount = 2;
             c.transfers = transfers;
             return Kit::WriteRadSystemCore(s, c);
         },
         [](MemoryStream& s) {
             Kit::RadSystemCore* c = Kit::ReadRadSystemCore(s);
             int32_t w = 0;
             int32_t h = 0;
             // Index 1 is the last of the two outputs, and it reports the 4 by 2 size that was set
             // once for the whole core.
             const bool same = c && c->guid == kGuid && c->outputCount == 2 && Kit::GetOutputSize(c, 1, w, h) &&
                               w == 4 && h == 2 && c->transferCount == 2 && c->transfers[0].weight == 0.5f &&
                               c->sourceCount == 2 && c->sources[1].system == (Geo::GeoGuid{7, 8}) &&
                               c->sources[1].firstCluster == 2;
             Kit::ReleaseRadSystemCore(c);
             return same;
         }},
        {"caw",
         [](MemoryStream& s) {
             Kit::ClusterAlbedoWorkspaceMaterialData m;
             m.guid = kGuid;
             m.materialCount = 2;
             m.materials = materials;
             return Kit::WriteClusterAlbedoWorkspaceMaterialData(s, m);
         },
         [](MemoryStream& s) {
             Kit::ClusterAlbedoWorkspaceMaterialData* m = Kit::ReadClusterAlbedoWorkspaceMaterialData(s);
             const bool same = m && m->materialCount == 2 && m->materials[1].id == (Geo::GeoGuid{3, 4});
             Kit::ReleaseClusterAlbedoWorkspaceMaterialData(m);
             return same;
         }},
        {"rpc",
         [](MemoryStream& s) {
             Kit::RadProbeSetCore c;
             c.guid = kGuid;
             c.probeCount = 4;
             c.coefficientCount = 1;
             c.sourceCount = 2;
             c.sources = sources;
             c.transferCount = 2;
             c.transfers = transfers;
             return Kit::WriteRadProbeSetCore(s, c);
         },
         [](MemoryStream& s) {
             Kit::RadProbeSetCore* c = Kit::ReadRadProbeSetCore(s);
             const bool same = c && c->probeCount == 4 && c->coefficientCount == 1 && c->transfers[0].target == 3 &&
                              c->sourceCount == 2;
             Kit::ReleaseRadProbeSetCore(c);
             return same;
         }},
        {"rgb",
         [](MemoryStream& s) {
             Geo::GeoRGBXTexture* t = Geo::GeoRGBXTexture::Create();
             // The && chain writes the last of the 6 texels only after Resize succeeds, and the
             // comma operator then makes Save's result the outcome.
             const bool ok = t->Resize(3, 2) && (t->GetTexels()[5] = 0xAABBCCDDu, t->Save(s));
             t->Release();
             return ok;
         },
         [](MemoryStream& s) {
             Geo::GeoRGBXTexture* t = Geo::GeoRGBXTexture::Create();
             const bool same =
                 t->Load(s, -1) && t->GetWidth() == 3 && t->GetHeight() == 2 && t->GetTexels()[5] == 0xAABBCCDDu;
             // The texture exists before Load runs, so it has to be released after a failed load
             // as well, or the live count would not return to zero.
             t->Release();
             return same;
         }},
    };
}

TEST(GIKitData, EveryKindReadsBackWhatWasWrittenAndNothingFromACutOrAlteredFile)
{
    // Installed before any sample is written or read, so the live count covers the kit's
    // allocations on both the successful and the refused paths.
    CountingAllocator counting;
    ScopedAllocator scope(counting);
    for (const Kind& kind : Kinds())
    {
        MemoryStream written;
        ASSERT_TRUE(kind.writeSample(written)) << kind.name;
        const std::vector<uint8_t> bytes = written.Bytes();
        // Reads from a fresh stream over a copy of the bytes, so nothing depends on where writing
        // left the first stream.
        MemoryStream whole(bytes);
        EXPECT_TRUE(kind.readsBack(whole)) << kind.name;

        // Every shorter file is refused, and leaves nothing allocated.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
        {
            // Cuts run from the empty file up to one byte short, so they fall inside headers,
            // counts and array elements alike.
            MemoryStream shorter(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
            EXPECT_FALSE(kind.readsBack(shorter)) << kind.name << " cut at " << cut;
        }
        // A wrong magic, and (for the versioned kinds) a wrong version.
        std::vector<uint8_t> badMagic = bytes;
        // Flipping one bit is enough, since the magic has to match exactly.
        badMagic[0] ^= 1;
        MemoryStream magic(badMagic);
        EXPECT_FALSE(kind.readsBack(magic)) << kind.name;
        if (std::string(kind.name) != "vis")
        {
            std::vector<uint8_t> badVersion = bytes;
            // The version follows the four magic bytes, so changing byte 4 alters it and leaves
            // the magic intact.
            badVersion[4] += 1;
            MemoryStream version(badVersion);
            EXPECT_FALSE(kind.readsBack(version)) << kind.name;
        }
        // Checked once per kind, after the whole, cut and altered files, so a leak on any of those
        // paths shows up here under the kind's name.
        EXPECT_EQ(counting.live, 0) << kind.name;
    }
}

// A header followed by a count that the stream cannot hold: the reader fails at its short read
// having asked for no more than its first chunk.
TEST(GIKitData, ACountPastTheEndFailsWithoutAllocatingForIt)
{
    CountingAllocator counting;
    ScopedAllocator scope(counting);
    MemoryStream stream;
    Geo::WriteHeader(stream, Kit::InputWorkspace::kVersion);
    Geo::WriteGuid(stream, kGuid);
    Geo::WriteU32(stream, 1);
    // The count claims about 4.29 billion points, but only the four bytes written next follow it.
    Geo::WriteU32(stream, 0xFFFFFFFFu); // points, 16 bytes each
    Geo::WriteU32(stream, 0);
    // Writing leaves the position at the end, so without this the read would fail for lack of data
    // and prove nothing about the count.
    stream.Rewind();
    EXPECT_EQ(Kit::ReadInputWorkspace(stream), nullptr);
    // Bounds the largest single request. A reader that allocated for the stated count up front
    // would go far past 64 KiB, even if it freed the block afterwards.
    EXPECT_LE(counting.largest.load(), size_t(64 * 1024));
    EXPECT_EQ(counting.live, 0);

    // Negative and oversized sizes are refused before any texel is read.
    MemoryStream texture;
    Geo::WriteHeader(texture, Geo::GeoRGBXTexture::kVersion);
    // Two negative sizes multiply to +4, so a check on the product alone would let them through;
    // each side has to be tested by itself.
    Geo::WriteI32(texture, -2);
    Geo::WriteI32(texture, -2);
    texture.Rewind();
    Geo::GeoRGBXTexture* t = Geo::GeoRGBXTexture::Create();
    EXPECT_FALSE(t->Load(texture, -1));
    // A refused load must leave the texture without texels, yet still fit to be released.
    EXPECT_EQ(t->GetTexels(), nullptr);
    t->Release();

    MemoryStream core;
    Geo::WriteHeader(core, Kit::RadSystemCore::kVersion);
    Geo::WriteGuid(core, kGuid);
    // 65536 times 65536 is 2 to the power 32, which wraps to 0 in 32-bit arithmetic, so a limit
    // applied to the wrapped product would accept it.
    Geo::WriteI32(core, 65536);
    Geo::WriteI32(core, 65536);
    Geo::WriteU32(core, 1);
    Geo::WriteU32(core, 0);
    core.Rewind();
    EXPECT_EQ(Kit::ReadRadSystemCore(core), nullptr);
}

// The writers store these bad references without complaint, as the ASSERT on write requires, so
// the refusal has to come from the readers.
TEST(GIKitData, ReferencesOutsideTheirObjectAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<bool(MemoryStream&)> write;
    };
    // Cluster 5 with a clusterCount of 5 is one past the last valid index, 4.
    static Kit::InputPoint badPoint[] = {{0, 0, 0, 5}};
    // Shared by two cases. Target 8 is one past the end both for a 4 by 2 output, whose texels are
    // 0 to 7, and for 8 probes with one coefficient.
    static Kit::ClusterTransfer farTransfer[] = {{0, 8, 1.0f}};
    // With two coefficients per probe, consecutive transfers form groups of two that must share a
    // cluster. Here one group names clusters 0 and 2, while its targets are within range.
    static Kit::ClusterTransfer splitGroup[] = {{0, 1, 1.0f}, {2, 1, 1.0f}};
    // The first range covers clusters 0 to 3 and the second 3 to 6, so cluster 3 would belong to
    // two systems.
    static Kit::TransferSource overlapping[] = {{{1, 1}, 0, 4}, {{2, 2}, 3, 4}};
    // The range runs up to and including 0xFFFFFFFF. First plus count is 2 to the power 32, which
    // is 0 in 32 bits, so a check on that sum would see an end below the start.
    static Kit::TransferSource holdingTheEnvironment[] = {{{1, 1}, 0xFFFFFFF0u, 16}};
    // Returns a writer for the given sources. The pointer is captured by value because the writer
    // runs after this call has returned, and the static arrays it points to are still there.
    const auto coreWithSources = [](Kit::TransferSource* sources) {
        return [sources](MemoryStream& s) {
            Kit::RadSystemCore c;
            c.outputWidth = 4;
            c.outputHeight = 2;
            c.outputCount = 1;
            // The count is chosen by comparing addresses: the overlapping array has two entries,
            // any other is taken to have one. A new array of another length needs its own count
            // here.
            c.sourceCount = sources == overlapping ? 2 : 1;
            c.sources = sources;
            return Kit::WriteRadSystemCore(s, c);
        };
    };
    const Case cases[] = {
        {"system sources that overlap", coreWithSources(overlapping)},
        {"system source holding the environment cluster", coreWithSources(holdingTheEnvironment)},
        {"probe group of two clusters",
         [](MemoryStream& s) {
             Kit::RadProbeSetCore c;
             c.probeCount = 2;
             c.coefficientCount = 2;
             c.transferCount = 2;
             c.transfers = splitGroup;
             return Kit::WriteRadProbeSetCore(s, c);
         }},
        {"point of a cluster past the count",
         [](MemoryStream& s) {
             Kit::InputWorkspace w;
             w.clusterCount = 5;
             w.pointCount = 1;
             w.points = badPoint;
             return Kit::WriteInputWorkspace(s, w);
         }},
        {"system transfer past the output",
         [](MemoryStream& s) {
             Kit::RadSystemCore c;
             c.outputWidth = 4;
             c.outputHeight = 2;
             c.outputCount = 1;
             c.transferCount = 1;
             c.transfers = farTransfer;
             return Kit::WriteRadSystemCore(s, c);
         }},
        {"probe transfer past the probes",
         [](MemoryStream& s) {
             Kit::RadProbeSetCore c;
             c.probeCount = 8;
             c.coefficientCount = 1;
             c.transferCount = 1;
             c.transfers = farTransfer;
             return Kit::WriteRadProbeSetCore(s, c);
         }},
    };
    for (const Case& c : cases)
    {
        MemoryStream s;
        ASSERT_TRUE(c.write(s));
        s.Rewind();
        const std::string what = c.what;
        // The start of the case's text picks the reader: "point" for input workspaces, "system"
        // for system cores, anything else for probe sets. A new case must begin with the right
        // word, or it is read as the wrong kind and refused for its header instead.
        if (what.rfind("point", 0) == 0)
            EXPECT_EQ(Kit::ReadInputWorkspace(s), nullptr) << what;
        else if (what.rfind("system", 0) == 0)
            EXPECT_EQ(Kit::ReadRadSystemCore(s), nullptr) << what;
        else
        {
            // 8 probes: target 8 is one past the last.
            EXPECT_EQ(Kit::ReadRadProbeSetCore(s), nullptr) << what;
        }
    }
}

TEST(GIKitAlbedo, BuffersAndWorkspacesFollowTheirDataAndStepsCheckTheirTexture)
{
    Kit::InputWorkspace workspace;
    workspace.clusterCount = 3;
    Kit::MaterialEntry materials[] = {{{7, 7}, 3, 0}};
    Kit::ClusterAlbedoWorkspaceMaterialData materialData;
    materialData.materialCount = 1;
    materialData.materials = materials;

    // A 16-byte header plus 16 bytes, four floats, for each of the 3 clusters: 64 bytes.
    EXPECT_EQ(Kit::CalcAlbedoBufferSize(&workspace), 16u + 3 * 16);
    EXPECT_EQ(Kit::CalcAlbedoBufferSize(nullptr), 0u);
    // Filled with 0xFF, which reads as NaN in a float, so the zero colour expected later can only
    // come from the kit having written it.
    std::vector<uint8_t> albedoMemory(Kit::CalcAlbedoBufferSize(&workspace), 0xFF);
    std::vector<uint8_t> workspaceMemory(Kit::CalcMaterialWorkspaceSize(&materialData));
    std::vector<uint8_t> lookup(Kit::CalcMaterialGuidsLookupWorkspaceSize(&materialData));
    // Both objects are set up in memory the test owns, so each vector must have the size its Calc
    // function gave and outlive every use of the pointer.
    Kit::AlbedoBuffer* albedo = Kit::CreateAlbedoBuffer(albedoMemory.data(), &workspace);
    Kit::DynamicMaterialWorkspace* dynamic = Kit::CreateDynamicMaterialWorkspace(workspaceMemory.data(), &materialData);
    ASSERT_NE(albedo, nullptr);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(albedo->clusterCount, 3u);

    uint32_t texels[4] = {};
    // Two texels of 4 bytes make a row of 8 bytes, the smallest pitch that fits. The narrow case
    // below gives 4, half a row.
    Kit::InputTextureDesc texture{texels, 2, 2, 8};
    EXPECT_TRUE(Kit::DoAlbedoStep(dynamic, &materialData, texture, 1, albedo));
    // With four floats per cluster, index 8 is the first component of cluster 2, the last one, so
    // the whole buffer has to be covered.
    EXPECT_EQ(albedo->Colours()[8], 0.0f);
    Kit::InputTextureDesc noTexels{nullptr, 2, 2, 8};
    Kit::InputTextureDesc narrowPitch{texels, 2, 2, 4};
    EXPECT_FALSE(Kit::DoAlbedoStep(dynamic, &materialData, noTexels, 1, albedo));
    EXPECT_FALSE(Kit::DoAlbedoStep(dynamic, &materialData, narrowPitch, 1, albedo));
    EXPECT_FALSE(Kit::DoAlbedoStep(nullptr, &materialData, texture, 1, albedo));

    const Geo::GeoGuid all{~0ull, ~0ull};
    // The first components differ, so reading back 0.25 at index 1 also shows that the order was
    // kept.
    const float colour[4] = {0.5f, 0.25f, 1, 1};
    EXPECT_TRUE(Kit::SetMaterialEmissiveDynamic(dynamic, &materialData, lookup.data(), {7, 7}, all, all));
    EXPECT_TRUE(Kit::SetMaterialEmissiveColour(dynamic, &materialData, lookup.data(), {7, 7}, all, all, colour));
    EXPECT_EQ(dynamic->Materials()[0].dynamicEmission, 1u);
    EXPECT_EQ(dynamic->Materials()[0].emissiveColour[1], 0.25f);
    // The material data holds only {7, 7}, so an unknown id must be reported as a failure.
    EXPECT_FALSE(Kit::SetMaterialEmissiveDynamic(dynamic, &materialData, lookup.data(), {8, 8}, all, all));
}

} // namespace
