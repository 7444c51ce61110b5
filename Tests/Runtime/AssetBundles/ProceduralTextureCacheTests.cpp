/*
 * Saves the generated textures of a procedural material to a cache folder and loads them back,
 * from intact files as well as from altered ones. SaveCachedTextures writes a file per texture
 * slot and a record listing them; LoadCachedTextures goes through that record, checks the files
 * and hands the images to the material's ApplyCachedImages, where the fake keeps them for
 * comparison. The damage tests change a file or the record between the two calls. The size tests
 * skip the record and give a handmade file straight to ReadTextureFile.
 */
#include "Runtime/AssetBundles/CacheInfoRecords.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/AssetBundles/ProceduralTextureCache.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Utilities/FileUtility.h"
#include "Tests/Runtime/Files/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A procedural material as the texture cache sees it: two outputs, an RGBA image without mips and
// a DXT1 one with its full chain.
class FakeProceduralMaterial : public ProceduralMaterial
{
public:
    FakeProceduralMaterial() : ProceduralMaterial(kMemTempAlloc)
    {
        // The folder name is derived from this hash, so it has to stay the same between saving and
        // loading.
        m_Hash.u64[0] = 0x0102;
        // The first number is the uid that names the file, the second pairs the slot with a
        // generated output: output 1 ends up in 11.cache and output 2 in 22.cache.
        m_Slots.push_back({11, 1, 0, kTexFormatRGBA32, true});
        m_Slots.push_back({22, 2, 0, kTexFormatDXT1, true});
    }
    int32_t GetLoadingBehavior() const override { return behavior; }
    uint32_t GetFlags() const override { return flags; }
    void SetFlags(uint32_t value) override { flags = value; }
    Hash128 GetHash() const override { return m_Hash; }
    const dynamic_array<ProceduralTextureSlot>& GetTextureSlots() const override { return m_Slots; }
    // Takes the pixel data over by moving it. Clearing first means that `applied` holds the images
    // of the latest call alone.
    void ApplyCachedImages(std::vector<ProceduralCachedImage>& images) override
    {
        applied.clear();
        for (ProceduralCachedImage& image : images)
            applied.push_back(std::move(image));
    }

    // Public, so that a test can switch caching off by behaviour or by flag without another fake.
    int32_t behavior = ProceduralMaterial::kBehaviorCache;
    uint32_t flags = 0;
    std::vector<ProceduralCachedImage> applied;

private:
    Hash128 m_Hash;
    dynamic_array<ProceduralTextureSlot> m_Slots{kMemTempAlloc};
};

class ProceduralTextures : public testing::Test
{
protected:
    void SetUp() override
    {
        DestroyCachingManager();
        SetCachingRoot(core::string(m_Folder.PathOf("MirelCache").c_str()));
        // 4 x 4 pixels of 4 bytes make 64 bytes; the values run from 0 to 189 without wrapping, so
        // a shifted byte would show.
        for (int i = 0; i < 4 * 4 * 4; ++i)
            m_Rgba.push_back(uint8_t(i * 3));
        // DXT1 takes 8 bytes per 4 x 4 block, and smaller mips still take a whole block: 32 + 8 +
        // 8 + 8 = 56 bytes for 8 x 8 down to 1 x 1.
        const uint64_t dxt = GetMipChainImageSize(8, 8, kTexFormatDXT1, CalculateMipMapCount(8, 8));
        for (uint64_t i = 0; i < dxt; ++i)
            m_Dxt.push_back(uint8_t(i));
        // The outputs point into the two vectors, which therefore must not grow or be reassigned
        // after this.
        m_Outputs.push_back({1, {4, 4, 9, 1, 1, 0}, m_Rgba.data()});
        m_Outputs.push_back({2, {8, 8, 3, 2, 0, 0}, m_Dxt.data()});
    }
    void TearDown() override
    {
        DestroyCachingManager();
        SetCachingRoot(core::string());
    }
    std::string Folder() const
    {
        // Has to match the place where the cache puts the material's folder, because the tests
        // open and damage files through this path.
        return m_Folder.PathOf("MirelCache/Shared/") + ProceduralTextureCache::GetFolderName(m_Material.GetHash()).c_str();
    }
    // Takes the slot's uid, not the number of the output.
    std::string FileOf(uint32_t uid) const { return Folder() + "/" + std::to_string(uid) + ".cache"; }

    TempFolder m_Folder;
    FakeProceduralMaterial m_Material;
    std::vector<uint8_t> m_Rgba;
    std::vector<uint8_t> m_Dxt;
    std::vector<ProceduralGeneratedOutput> m_Outputs;
};

void Overwrite(const std::string& path, long offset, const void* data, size_t size)
{
    // Opening for input and output keeps the existing content; output alone would truncate the
    // file, and the length check would then refuse it before the changed field mattered.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(static_cast<const char*>(data), std::streamsize(size));
}
} // namespace

TEST_F(ProceduralTextures, SavedTexturesLoadBackEqual)
{
    // Saving also sets the cached flag on the material, which is why later tests reset the flags
    // before they save again.
    ProceduralTextureCache::SaveCachedTextures(m_Material, m_Outputs, {});
    EXPECT_NE(m_Material.flags & ProceduralMaterial::kFlagTexturesCached, 0u);
    EXPECT_EQ(GetFileLength(FileOf(11).c_str()) >= ProceduralTextureCache::kHeaderSize, true);

    std::set<uint32_t> loaded;
    ASSERT_TRUE(ProceduralTextureCache::LoadCachedTextures(m_Material, loaded));
    EXPECT_EQ(loaded, (std::set<uint32_t>{11, 22}));
    ASSERT_EQ(m_Material.applied.size(), 2u);
    const ProceduralCachedImage& rgba = m_Material.applied[0];
    EXPECT_EQ(rgba.uid, 11u);
    EXPECT_EQ(rgba.desc.width, 4);
    EXPECT_EQ(rgba.desc.pixelFormat, 9);
    EXPECT_EQ(std::vector<uint8_t>(rgba.data.begin(), rgba.data.end()), m_Rgba);
    const ProceduralCachedImage& dxt = m_Material.applied[1];
    // A mip count of 0 stands for the full chain and is kept as it was given, not replaced by the
    // number of levels.
    EXPECT_EQ(dxt.desc.mipCount, 0);
    EXPECT_EQ(std::vector<uint8_t>(dxt.data.begin(), dxt.data.end()), m_Dxt);

    // Flag 0x20000 keeps the cache out of it entirely; other behaviours do not cache.
    m_Material.flags = ProceduralMaterial::kFlagDisableCache;
    EXPECT_FALSE(ProceduralTextureCache::LoadCachedTextures(m_Material, loaded));
    m_Material.flags = 0;
    m_Material.behavior = 1;
    EXPECT_FALSE(ProceduralTextureCache::LoadCachedTextures(m_Material, loaded));
}

// A file whose length disagrees with its compressed size, and one whose uncompressed size is not
// the size of the chain it describes, are deleted and dropped from the record; the rest loads.
TEST_F(ProceduralTextures, DamagedFilesAreDeletedAndTheRestLoads)
{
    struct Case { const char* what; void (*damage)(const std::string&); };
    const Case cases[] = {
        {"one byte more", [](const std::string& path) {
             // The header and compressed data stay intact; just the total length is off by one.
             std::ofstream(path, std::ios::binary | std::ios::app).put(0);
         }},
        {"a larger uncompressed size", [](const std::string& path) {
             // Offset 16 holds the uncompressed size, 64 for this image. The file length still
             // agrees with the compressed size, so it takes the comparison with the described
             // chain to catch this.
             const uint32_t huge = 0x7FFFFFFF;
             Overwrite(path, 16, &huge, sizeof(huge));
         }},
        {"another magic", [](const std::string& path) {
             // The magic is at offset 0; everything after it is still valid.
             const uint32_t magic = 0xF0000D02;
             Overwrite(path, 0, &magic, sizeof(magic));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the flag that the previous round's save has set, so that the rounds start alike.
        m_Material.flags = 0;
        // Writes 11.cache anew, since the previous round ended with its deletion.
        ProceduralTextureCache::SaveCachedTextures(m_Material, m_Outputs, {});
        c.damage(FileOf(11));
        std::set<uint32_t> loaded;
        // False means that not every slot was served; `loaded` tells which ones were, so the
        // caller can generate the rest.
        EXPECT_FALSE(ProceduralTextureCache::LoadCachedTextures(m_Material, loaded));
        EXPECT_EQ(loaded, (std::set<uint32_t>{22}));
        EXPECT_FALSE(IsFileCreated(core::string(FileOf(11).c_str())));
        int64_t lastUse = 0;
        std::vector<core::string> items;
        ASSERT_TRUE(ReadCacheFolderInfo(core::string(Folder().c_str()), lastUse, &items));
        ASSERT_EQ(items.size(), 1u);
        // Items in this record are full paths, unlike the bare "__data" of a bundle entry.
        EXPECT_EQ(items[0], FileOf(22).c_str());
    }
}

TEST_F(ProceduralTextures, ARecordNamingFilesOutsideItsFolderTouchesNothingThere)
{
    ProceduralTextureCache::SaveCachedTextures(m_Material, m_Outputs, {});
    // Lies beside the cache root, so a deletion that followed the record blindly would hit it.
    const std::string outside = m_Folder.Write("outside.cache", {1, 2, 3});
    const core::string folder(Folder().c_str());
    // One absolute path outside, one that starts inside the folder but climbs out of it through
    // "..", and one proper file.
    ASSERT_NE(WriteCacheFolderInfo(folder,
                                   {core::string(outside.c_str()), core::string((Folder() + "/../../x").c_str()),
                                    core::string(FileOf(11).c_str())},
                                   GetCacheTimeNow()),
              0u);
    // The second texture is now neither listed nor on disk, so the load cannot be complete.
    std::remove(FileOf(22).c_str());
    std::set<uint32_t> loaded;
    EXPECT_FALSE(ProceduralTextureCache::LoadCachedTextures(m_Material, loaded));
    EXPECT_TRUE(IsFileCreated(core::string(outside.c_str())));
    int64_t lastUse = 0;
    std::vector<core::string> items;
    ASSERT_TRUE(ReadCacheFolderInfo(folder, lastUse, &items));
    // Both outside paths are dropped from the record, while the file itself stays untouched.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], FileOf(11).c_str());
}

// A file of a few bytes whose description and U agree on a 64 MB image: its C bytes of LZ4 could
// never hold that, so it is refused before anything is allocated for the image.
TEST_F(ProceduralTextures, ATinyFileClaimingAHugeImageAllocatesNothing)
{
    const ProceduralImageDesc desc{4096, 4096, 9, 1, 1, 0};
    // 4096 x 4096 x 4 = 67108864 bytes, the size that the description implies, so comparing the
    // two cannot reveal the problem.
    const uint32_t uncompressed = uint32_t(GetMipChainImageSize(4096, 4096, kTexFormatRGBA32, 1));
    const uint8_t block[] = {0x1F, 0, 1, 0, 0, 0, 0, 0}; // one literal, then a short match
    // LZ4 expands at most about 255 times, so 8 bytes could give roughly 2 KB, far from 64 MB.
    const uint32_t compressed = sizeof(block);
    std::vector<uint8_t> bytes(ProceduralTextureCache::kHeaderSize + sizeof(block));
    const uint32_t magic = ProceduralTextureCache::kMagic;
    // Header layout: magic at 0, description at 4, compressed size at 12, uncompressed size at 16.
    // The compressed data starts at kHeaderSize.
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &desc, sizeof(desc));
    std::memcpy(bytes.data() + 12, &compressed, 4);
    std::memcpy(bytes.data() + 16, &uncompressed, 4);
    std::memcpy(bytes.data() + ProceduralTextureCache::kHeaderSize, block, sizeof(block));
    const std::string path = m_Folder.Write("1.cache", bytes);

    ProceduralTextureSlot slot{1, 1, 0, kTexFormatRGBA32, true};
    ProceduralCachedImage image;
    EXPECT_FALSE(ProceduralTextureCache::ReadTextureFile(core::string(path.c_str()), slot, image));
    // Capacity and not size, because a buffer that was allocated and then emptied would also have
    // size 0.
    EXPECT_EQ(image.data.capacity(), 0u);
}

// 32768 x 16384 RGBA32 is exactly 2 GiB, and 8 MiB of LZ4 could claim it: refused all the same,
// before the image is allocated.
TEST_F(ProceduralTextures, AFileClaimingTwoGigabytesAllocatesNothing)
{
    const ProceduralImageDesc desc{32768, 16384, 9, 1, 1, 0};
    const uint64_t chain = GetMipChainImageSize(32768, 16384, kTexFormatRGBA32, 1);
    ASSERT_EQ(chain, uint64_t(1) << 31);
    // 2147483648 still fits an unsigned 32-bit field but is one more than a signed one can hold.
    const uint32_t uncompressed = uint32_t(chain);
    // 2147483648 / 255 gives 8421504 bytes, close to the most LZ4 can expand, so the ratio alone
    // does not make the claim absurd.
    const uint32_t compressed = uint32_t(chain / 255);
    // The compressed part stays zero; the file has to be refused before anything is decoded.
    std::vector<uint8_t> bytes(ProceduralTextureCache::kHeaderSize + compressed);
    const uint32_t magic = ProceduralTextureCache::kMagic;
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &desc, sizeof(desc));
    std::memcpy(bytes.data() + 12, &compressed, 4);
    std::memcpy(bytes.data() + 16, &uncompressed, 4);
    const std::string path = m_Folder.Write("2.cache", bytes);

    ProceduralTextureSlot slot{1, 1, 0, kTexFormatRGBA32, true};
    ProceduralCachedImage image;
    EXPECT_FALSE(ProceduralTextureCache::ReadTextureFile(core::string(path.c_str()), slot, image));
    EXPECT_EQ(image.data.capacity(), 0u);
}
