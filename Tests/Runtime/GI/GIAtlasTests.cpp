// The GI atlas textures: systems of one atlas sharing one record and writing at their offsets,
// the directionality image, outputs refused outside their atlas, the realtime lightmaps handed to
// the lightmap settings, and records released only once no system uses them.
#include "Platform/GIKit/PrecomputedData.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/AtlasedSystem.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/MirelGPUTexture.h"
#include "Runtime/GI/Enlighten/MirelGeoStream.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GI/GIDataFileWriters.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gi_atlas_tests
{
namespace
{
namespace Geo = GIKit::Geo;
namespace Kit = GIKit::Enlighten;

// Rows are 16 texels of four bytes, 64 bytes, without padding.
constexpr int32_t kAtlasSize = 16;
constexpr int32_t kRowBytes = kAtlasSize * 4;
const char* const kFolder = "mem:/gi-atlas";

using gi_test::MakeHash;

// The input hash identifies a system in the mapping and supplies its guid; the radiosity hash
// finds its stored data and its entry among the live systems.
struct SystemPlace
{
    Hash128 input;
    Hash128 radiosity;
    int32_t atlasIndex;
    int32_t offsetX;
    int32_t offsetY;
};

// Systems A and B share atlas 0 (16 x 16) at (0, 0) and (8, 4); C sits alone in atlas 1; D lies
// partly outside atlas 1.
const SystemPlace kSystems[] = {
    {MakeHash(0xA1, 1), MakeHash(0xA2, 1), 0, 0, 0},
    {MakeHash(0xB1, 1), MakeHash(0xB2, 1), 0, 8, 4},
    {MakeHash(0xC1, 1), MakeHash(0xC2, 1), 1, 4, 4},
    {MakeHash(0xD1, 1), MakeHash(0xD2, 1), 1, 13, 14},
};
// Indexed by atlasIndex; Record looks atlases up by these hashes.
const Hash128 kAtlasHashes[] = {MakeHash(0xF0, 7), MakeHash(0xF1, 7)};

// The systems' output size and the texel value of their stored directionality images.
constexpr int32_t kOutputWidth = 4;
// At 4 x 2, system B covers x 8 to 11 and y 4 to 5. System D would reach x 17 in an atlas 16 wide,
// though its height just fits (14 + 2 = 16).
constexpr int32_t kOutputHeight = 2;
// The top digit is the system number plus one, so no texel is zero and an unwritten atlas texel
// can't be mistaken for a written one. System 1 at (3, 1) gives 0x20000013.
uint32_t DirectionalityTexel(int system, int32_t x, int32_t y)
{
    return 0x10000000u * uint32_t(system + 1) + uint32_t(y * 16 + x);
}

// Builds a scene mapping of four systems in two atlases and a runtime manager that reads it, but
// adds no live system: each test calls AddSystem for those it needs. Systems can therefore be
// present in the mapping and still have no output, which the publishing test uses.
class GIAtlasTest : public testing::Test
{
protected:
    // The settings are registered and their mapping rebuilt before the runtime manager is made,
    // and the update manager must exist before AddSystem can allocate from it.
    void SetUp() override
    {
        m_Settings = static_cast<LightmapSettings*>(
            ProduceObject(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerLightmapSettings, m_Settings);
        EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
        EnlightenRendererInformation renderer;
        renderer.systemId = 0;
        mapping.GetRenderersForWriting().push_back(renderer);
        for (const SystemPlace& place : kSystems)
        {
            EnlightenSystemInformation system;
            system.atlasIndex = place.atlasIndex;
            system.atlasOffsetX = place.offsetX;
            system.atlasOffsetY = place.offsetY;
            system.inputSystemHash = place.input;
            system.radiositySystemHash = place.radiosity;
            mapping.GetSystemsForWriting().push_back(system);
        }
        // The last field is the index of the atlas's first system: atlas 0 starts at A (0) and
        // atlas 1 at C (2). Reordering kSystems means changing these too.
        for (int i = 0; i < 2; ++i)
            mapping.GetSystemAtlasesForWriting().push_back(
                EnlightenSystemAtlasInformation{kAtlasSize, kAtlasHashes[i], i == 0 ? 0 : 2});
        ASSERT_TRUE(mapping.ValidateAndRebuild());

        m_Runtime = std::make_unique<EnlightenRuntimeManager>(2);
        ASSERT_EQ(GetEnlightenRuntimeManager(), m_Runtime.get());
        ASSERT_TRUE(m_Runtime->RecreateUpdateManager());
        // Stored for all four systems up front, so that a system added later with two outputs
        // finds its image to copy into the atlas.
        for (int i = 0; i < 4; ++i)
            StoreDirectionality(i);
    }

    // The runtime goes first, while the settings are still registered. The manager slot is then
    // cleared before the object is destroyed, so the table doesn't keep a pointer to a dead
    // object.
    void TearDown() override
    {
        m_Runtime.reset();
        SetGlobalManager(kManagerLightmapSettings, nullptr);
        DestroySingleObject(m_Settings);
    }

    // The data-store record of the system's radiosity hash holds a directionality image whose
    // texels name the system and their place.
    void StoreDirectionality(int index)
    {
        const Hash128& hash = kSystems[index].radiosity;
        GetFileSystem().AcquireMemoryFileSystem();
        // The inner scope ends the accessor's life before LoadInputWorkspace opens the same file.
        // A failed ASSERT in this helper returns from the helper only, not from the test.
        const std::string path = std::string(kFolder) + "/" + MakeGIFileName(hash, "iws.neo").c_str();
        {
            FileAccessor file;
            ASSERT_TRUE(file.OpenPath(path.c_str(), kFileModeWrite)) << path;
            MirelGeoStream stream(file);
            // One cluster with one point is enough here: the workspace only has to load so that
            // the data store makes a record for the hash.
            static Kit::InputPoint points[] = {{0, 0, 0, 0}};
            Kit::InputWorkspace workspace;
            workspace.clusterCount = 1;
            workspace.pointCount = 1;
            workspace.points = points;
            ASSERT_TRUE(Kit::WriteInputWorkspace(stream, workspace));
        }
        ASSERT_TRUE(m_Runtime->GetDataStore().LoadInputWorkspace(kFolder, hash));
        RadiosityData* data = m_Runtime->GetDataStore().FindSystemData(hash);
        ASSERT_NE(data, nullptr);
        // The image is not part of the file written above; it is attached to the loaded record by
        // hand, row by row with kOutputWidth texels to a row.
        data->directionalityTexture = Geo::GeoRGBXTexture::Create();
        ASSERT_TRUE(data->directionalityTexture->Resize(kOutputWidth, kOutputHeight));
        for (int32_t y = 0; y < kOutputHeight; ++y)
            for (int32_t x = 0; x < kOutputWidth; ++x)
                data->directionalityTexture->GetTexels()[y * kOutputWidth + x] = DirectionalityTexel(index, x, y);
    }

    // Adds system index as a live system of outputCount outputs; the kit owns it from here.
    AtlasedSystem* AddSystem(int index, uint32_t outputCount)
    {
        Kit::RadSystemCore& core = m_Cores[index];
        // The guid is the input hash's two 64-bit halves. RemoveSystem builds the same guid to
        // name the system it removes.
        core.guid = {kSystems[index].input.u64[0], kSystems[index].input.u64[1]};
        core.outputWidth = kOutputWidth;
        core.outputHeight = kOutputHeight;
        core.outputCount = outputCount;
        HLRTManager* manager = m_Runtime->GetUpdateManager();
        auto* system = dynamic_cast<AtlasedSystem*>(manager->AllocateSystem(&core, nullptr, nullptr, 0));
        // ASSERT macros return without a value and so can't be used in a function that returns a
        // pointer; the failure is recorded here and callers get null.
        EXPECT_NE(system, nullptr);
        if (!system)
            return nullptr;
        EXPECT_TRUE(manager->EnqueueAddSystem(system));
        // The test keeps both lookup tables itself: input hash to system, and radiosity hash to
        // input hash. Looking a system up by its radiosity hash needs both, and RemoveSystem must
        // undo both or a removed system would still be found.
        m_Runtime->GetSystemsByGuid()[kSystems[index].input] = system;
        m_Runtime->GetLiveSystems().Add(KeyedHashEntry<Hash128>{kSystems[index].radiosity, kSystems[index].input});
        return system;
    }

    // Removal is only queued until the flush. Flushing here lets a test read the use count
    // straight afterwards, without running an update step.
    void RemoveSystem(int index)
    {
        m_Runtime->GetUpdateManager()->EnqueueRemoveSystem(
            Geo::GeoGuid{kSystems[index].input.u64[0], kSystems[index].input.u64[1]});
        m_Runtime->GetUpdateManager()->FlushCommands();
        m_Runtime->GetSystemsByGuid().erase(kSystems[index].input);
        m_Runtime->GetLiveSystems().Remove(kSystems[index].radiosity);
    }

    // Only looks the record up and never makes one, so null means that the atlas has no record at
    // present.
    AtlasTextures* Record(int atlas)
    {
        auto found = m_Runtime->GetAtlasTextures().find(kAtlasHashes[atlas]);
        return found == m_Runtime->GetAtlasTextures().end() ? nullptr : found->second;
    }

    // Goes through the instance ID map rather than a kept pointer, so a destroyed texture gives
    // null. The release tests rely on this; id 0 stands for an empty slot.
    static Texture2D* TextureOf(int32_t id)
    {
        return id == 0 ? nullptr : dynamic_cast<Texture2D*>(FindObjectInInstanceIDMap(id));
    }
    // The id must name a live texture, as nothing is checked on the way to the pixels.
    static uint8_t* Pixels(int32_t id) { return TextureOf(id)->GetSharedData()->GetData(); }
    // The address at which the system writes this output, with its atlas offset already applied;
    // null when the output was refused a texture.
    static uint8_t* PixelsOfOutput(const AtlasedSystem& system, int32_t output)
    {
        Kit::IGpuTexture* texture = system.GetOutputTexture(output);
        return texture ? static_cast<uint8_t*>(texture->GetTextureUpdater()->GetTextureData()) : nullptr;
    }

    LightmapSettings* m_Settings = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Runtime;
    // Kept in the fixture so that the cores outlive the runtime, which TearDown destroys before
    // the members go.
    Kit::RadSystemCore m_Cores[4];
};

// Runs the whole life of a shared record twice, with one output and then two per system. The
// second round needs the first to have released everything, since it expects exactly one record
// again.
TEST_F(GIAtlasTest, SystemsOfOneAtlasShareOneRecordCountingTheirOutputs)
{
    for (const uint32_t outputs : {1u, 2u})
    {
        SCOPED_TRACE(outputs);
        AtlasedSystem* a = AddSystem(0, outputs);
        AtlasedSystem* b = AddSystem(1, outputs);
        ASSERT_TRUE(a && b);
        AtlasTextures* record = Record(0);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(m_Runtime->GetAtlasTextures().size(), 1u);
        EXPECT_EQ(a->GetAtlasTextures(), record);
        EXPECT_EQ(b->GetAtlasTextures(), record);
        // Each output counts as one use, so two systems give 2 with one output and 4 with two.
        EXPECT_EQ(record->useCount.load(), int32_t(2 * outputs));

        Texture2D* output0 = TextureOf(record->textures[0]);
        ASSERT_NE(output0, nullptr);
        EXPECT_STREQ(output0->GetName(), "Mirel GI SystemTex RGBM");
        EXPECT_EQ(output0->GetWidth(), kAtlasSize);
        EXPECT_EQ(PixelsOfOutput(*a, 0), Pixels(record->textures[0]));
        // B sits at (8, 4): four rows of 64 bytes and eight texels of 4 bytes put it 288 bytes
        // after A.
        EXPECT_EQ(PixelsOfOutput(*b, 0), Pixels(record->textures[0]) + 4 * kRowBytes + 8 * 4);
        EXPECT_EQ(GetAtlasRowBytes(kSystems[1].input), kRowBytes);
        // The second slot and the directionality image are made only for systems with a second
        // output.
        if (outputs == 1)
        {
            EXPECT_EQ(record->textures[1], 0);
            EXPECT_EQ(record->textures[2], 0);
        }
        else
        {
            EXPECT_STREQ(TextureOf(record->textures[1])->GetName(), "Mirel GI SystemTex RGBM");
            EXPECT_EQ(PixelsOfOutput(*b, 1), Pixels(record->textures[1]) + 4 * kRowBytes + 8 * 4);
            Texture2D* directionality = TextureOf(record->textures[2]);
            ASSERT_NE(directionality, nullptr);
            EXPECT_STREQ(directionality->GetName(), "Mirel GI SystemTex Directionality");
            // Each system's stored image at its own offset; the rest stays zero.
            const auto* texels = reinterpret_cast<const uint32_t*>(Pixels(record->textures[2]));
            for (int32_t y = 0; y < kAtlasSize; ++y)
                for (int32_t x = 0; x < kAtlasSize; ++x)
                {
                    uint32_t expected = 0;
                    // A and B don't overlap, so at most one of them claims a texel. Atlas texel
                    // (11, 5) is B's local (3, 1) and must hold 0x20000013.
                    for (int s = 0; s < 2; ++s)
                    {
                        const int32_t lx = x - kSystems[s].offsetX;
                        const int32_t ly = y - kSystems[s].offsetY;
                        if (lx >= 0 && lx < kOutputWidth && ly >= 0 && ly < kOutputHeight)
                            expected = DirectionalityTexel(s, lx, ly);
                    }
                    ASSERT_EQ(texels[y * kAtlasSize + x], expected) << x << "," << y;
                }
        }

        // A step marks the written slots dirty through the post-update hook.
        for (bool& dirty : record->dirty)
            dirty = false;
        m_Runtime->GetUpdateManager()->Update();
        EXPECT_TRUE(record->dirty[0]);
        EXPECT_EQ(record->dirty[1], outputs == 2);
        // The directionality image is not written by an update step, so its slot must stay
        // unmarked.
        EXPECT_FALSE(record->dirty[2]);
        EXPECT_FALSE(a->IsOutputUpdated(0)) << "the hook clears the flags it took";

        // Destroying one system keeps the textures for the other.
        const int32_t ids[3] = {record->textures[0], record->textures[1], record->textures[2]};
        RemoveSystem(0);
        EXPECT_EQ(record->useCount.load(), int32_t(outputs));
        // Takes only records whose use count is zero; B still holds this one.
        m_Runtime->ReleaseUnusedAtlasTextures();
        ASSERT_EQ(Record(0), record);
        EXPECT_NE(TextureOf(ids[0]), nullptr);

        RemoveSystem(1);
        EXPECT_EQ(record->useCount.load(), 0);
        m_Runtime->ReleaseUnusedAtlasTextures();
        EXPECT_EQ(Record(0), nullptr);
        for (int32_t id : ids)
            EXPECT_EQ(TextureOf(id), nullptr);
    }
}

// Calls the acquire function directly, with no system behind it, to show that outputs 2 to 4 get
// the same address as output 0 and leave the other slots empty.
TEST_F(GIAtlasTest, OutputsPastOneWriteThroughSlotZero)
{
    AtlasTextures* record = nullptr;
    uint8_t* first = AcquireAtlasOutputPointer(*m_Runtime, kSystems[1].input, record, 0, kOutputWidth, kOutputHeight);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(record, nullptr);
    for (int32_t output = 2; output <= 4; ++output)
    {
        AtlasTextures* again = nullptr;
        EXPECT_EQ(AcquireAtlasOutputPointer(*m_Runtime, kSystems[1].input, again, output, kOutputWidth, kOutputHeight),
                  first);
        EXPECT_EQ(again, record);
    }
    // Every acquire adds a use even when it returns an address already handed out: one for output
    // 0 and three for outputs 2 to 4.
    EXPECT_EQ(record->useCount.load(), 4);
    EXPECT_EQ(record->textures[1], 0);
    EXPECT_EQ(record->textures[2], 0);
    // No system owns these uses, so none would give them back; the count is cleared by hand before
    // teardown.
    record->useCount.store(0);
}

TEST_F(GIAtlasTest, AnOutputWithoutAPlaceInsideItsAtlasIsRefused)
{
    struct Case
    {
        const char* name;
        Hash128 system;
        int32_t width, height;
        bool logs;
    };
    // D starts at x 13, and 13 + 4 = 17 passes the edge at 16. A width of 16 would fit at x 0, but
    // C starts at x 4 and would reach 20. A system not in the mapping is refused without a
    // message.
    const Case cases[] = {
        {"not in the mapping", MakeHash(0xEE, 1), kOutputWidth, kOutputHeight, false},
        {"past the atlas's edge", kSystems[3].input, kOutputWidth, kOutputHeight, true},
        {"wider than the atlas", kSystems[2].input, kAtlasSize, 1, true},
        {"negative size", kSystems[2].input, -1, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // A marker that is neither null nor a real record; it is only compared, never followed. It
        // tells a record pointer left alone from one set to null, which happens only for the
        // system not in the mapping.
        AtlasTextures* record = reinterpret_cast<AtlasTextures*>(this);
        EXPECT_EQ(AcquireAtlasOutputPointer(*m_Runtime, c.system, record, 0, c.width, c.height), nullptr);
        EXPECT_TRUE(m_Runtime->GetAtlasTextures().empty()) << "no record is made or used";
        if (c.logs)
        {
            EXPECT_EQ(record, reinterpret_cast<AtlasTextures*>(this)) << "the system's record is left alone";
            EXPECT_EQ(CountOf(log.Text(), Hash128ToString(c.system).c_str()), 1u) << log.Text();
        }
        else
        {
            EXPECT_EQ(record, nullptr);
            EXPECT_EQ(log.Text(), "");
        }
    }
    EXPECT_EQ(GetAtlasRowBytes(MakeHash(0xEE, 1)), 0);

    // A system placed so that its outputs pass the atlas's edge gets no texture and no use.
    LogCapture log;
    // Adding the system still succeeds; only its outputs are refused. The update that follows must
    // cope with a system that has no texture to write.
    AtlasedSystem* d = AddSystem(3, 2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetOutputTexture(0), nullptr);
    EXPECT_EQ(d->GetOutputTexture(1), nullptr);
    EXPECT_EQ(d->GetAtlasTextures(), nullptr);
    m_Runtime->GetUpdateManager()->Update();
    EXPECT_TRUE(m_Runtime->GetAtlasTextures().empty());
}

// The settings get one triple for each atlas in the mapping, in that order, whether or not the
// atlas has live systems. Only A and B are added, so atlas 1 shows the case without output.
TEST_F(GIAtlasTest, PublishingHandsOneTriplePerAtlasToTheLightmapSettings)
{
    AddSystem(0, 2);
    AddSystem(1, 2);
    AtlasTextures* record = Record(0);
    ASSERT_NE(record, nullptr);
    {
        LogCapture log;
        PublishRealtimeLightmaps(*m_Runtime);
        // Atlas 1's first system (C) has no output: warned about, its triple holds no texture.
        const std::string warning =
            "GI output for inputsystem: " + std::string(Hash128ToString(kSystems[2].input).c_str()) + " (" +
            Hash128ToString(kSystems[2].radiosity).c_str() + ") is missing.";
        // 128 bits written as hexadecimal digits of four bits each.
        EXPECT_EQ(Hash128ToString(kSystems[2].input).size(), 32u);
        EXPECT_EQ(CountOf(log.Text(), warning), 1u) << log.Text();
    }
    const auto& triples = m_Settings->GetDynamicLightmapTextureIds();
    ASSERT_EQ(triples.size(), 2u);
    EXPECT_EQ(triples[0].lightmap, TextureOf(record->textures[0])->GetTextureID());
    EXPECT_EQ(triples[0].directionality, TextureOf(record->textures[1])->GetTextureID());
    // The slots don't line up with the field names: the second output goes to directionality, and
    // the directionality image in slot 2 goes to normal.
    EXPECT_EQ(triples[0].normal, TextureOf(record->textures[2])->GetTextureID());
    // A triple without textures holds the black texture's id in all three fields.
    for (TextureId id : {triples[1].lightmap, triples[1].directionality, triples[1].normal})
        EXPECT_EQ(id, GetTextureIdOrBlack(nullptr));
    // Null both for an output index past the system's two outputs and for a hash that no live
    // system has.
    EXPECT_EQ(GetSystemOutputTexture(*m_Runtime, kSystems[0].radiosity, 3), nullptr);
    EXPECT_EQ(GetSystemOutputTexture(*m_Runtime, MakeHash(0xEE, 1), 0), nullptr);

    // A mapping without atlases clears the list.
    m_Settings->GetEnlightenSceneMapping().GetSystemAtlasesForWriting().clear();
    PublishRealtimeLightmaps(*m_Runtime);
    EXPECT_TRUE(m_Settings->GetDynamicLightmapTextureIds().empty());
}

// Unlike ReleaseUnusedAtlasTextures in the tests above, ReleaseAtlasTextures asks for all records
// to go and logs an error for one still in use.
TEST_F(GIAtlasTest, ARecordInUseOutlivesItsReleaseUntilItsSystemsAreGone)
{
    AtlasedSystem* a = AddSystem(0, 1);
    ASSERT_NE(a, nullptr);
    AtlasTextures* record = Record(0);
    ASSERT_NE(record, nullptr);
    const int32_t texture = record->textures[0];
    {
        LogCapture log;
        ReleaseAtlasTextures(*m_Runtime);
        EXPECT_EQ(CountOf(log.Text(), "Attempting to release atlas texture that is in use. Cannot release texture."),
                  1u)
            << log.Text();
    }
    ASSERT_EQ(Record(0), record) << "kept while its system holds it";
    EXPECT_NE(TextureOf(texture), nullptr);
    // The refused release must leave the system able to run a step, as its output still points
    // into the texture's pixels.
    m_Runtime->GetUpdateManager()->Update();

    RemoveSystem(0);
    // Removing the system lowers the count but keeps the record, so it can still be read here; the
    // release below is what drops it, this time without a message.
    EXPECT_EQ(record->useCount.load(), 0);
    LogCapture log;
    ReleaseAtlasTextures(*m_Runtime);
    EXPECT_EQ(log.Text(), "");
    EXPECT_TRUE(m_Runtime->GetAtlasTextures().empty());
    EXPECT_EQ(TextureOf(texture), nullptr);
}

TEST(GIOutputTextures, KindsSetFormatColourSpaceAndFilter)
{
    struct Case
    {
        int32_t kind;
        int32_t usageMode;
        int32_t colorSpace;
        bool pointFilter;
    };
    const Case cases[] = {
        {kGITextureIrradiance, 2, 0, false}, {kGITextureDirectionality, 0, 1, false}, {kGITextureEmission, 2, 0, true},
        {kGITextureAlbedo, 0, 1, true},      {kGITextureInputLighting, 0, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Width and height differ, so swapping them would show. The caller owns the texture and
        // destroys it at the end of each case.
        Texture2D* texture = CreateGIOutputTexture(6, 3, c.kind, "made");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        EXPECT_EQ(texture->GetWidth(), 6);
        EXPECT_EQ(texture->GetHeight(), 3);
        EXPECT_EQ(texture->GetFormat(), kTexFormatRGBA32);
        EXPECT_EQ(texture->GetMipmapCount(), 1);
        EXPECT_EQ(texture->GetUsageMode(), c.usageMode);
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colorSpace);
        if (c.pointFilter)
            EXPECT_EQ(texture->GetFilterMode(), 0);
        else
            EXPECT_NE(texture->GetFilterMode(), 0);
        const SharedTextureData* data = texture->GetSharedData();
        ASSERT_NE(data, nullptr);
        ASSERT_GE(data->GetDataSize(), size_t(6 * 3 * 4));
        // Checks the whole buffer, which may be larger than the 72 bytes that 6 x 3 texels need: a
        // new texture must start zeroed.
        for (size_t i = 0; i < data->GetDataSize(); ++i)
            ASSERT_EQ(data->GetData()[i], 0) << i;
        DestroySingleObject(texture);
    }
    // An empty size makes no texture, so there is nothing to destroy.
    EXPECT_EQ(CreateGIOutputTexture(0, 4, kGITextureIrradiance, "empty"), nullptr);
}

} // namespace
} // namespace gi_atlas_tests
