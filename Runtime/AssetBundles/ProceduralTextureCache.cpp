/*
 * Keeps the textures generated for a procedural material on disk and reads them back in place of
 * generating them again. The generation jobs reach it through two hooks: the load hook reads one
 * file per texture slot and reports the uids it got, and the save hook receives those uids so that
 * it writes just the others. Both work on the list of file paths in the entry folder's record,
 * which they rewrite after adding or dropping files. The writer and the reader of a texture file
 * must agree on the header's layout and on how the image size is computed.
 */
#include "Runtime/AssetBundles/ProceduralTextureCache.h"
#include "Runtime/Graphics/Substance/GenerationJobs.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/AssetBundles/CacheInfoRecords.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Utilities/FileUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>

namespace ProceduralTextureCache
{
namespace
{
// No LZ4 block expands by more than 255 to 1 (a match costs at least one byte per 255 bytes it
// copies); a margin above that still refuses a tiny file that claims gigabytes.
constexpr uint64_t kMaxLz4Expansion = 256;
// Image sizes are 64-bit, but no cached image of 2 GiB or more is allocated.
constexpr uint64_t kMaxImageBytes = uint64_t(1) << 31;

bool UsesCache(const ProceduralMaterial& material)
{
    // Other loading behaviours bypass the cache in both directions: the load reports false and the
    // save writes nothing.
    const int32_t behavior = material.GetLoadingBehavior();
    return behavior == ProceduralMaterial::kBehaviorCache || behavior == ProceduralMaterial::kBehaviorDoNothingAndCache;
}

core::string TextureFilePath(const core::string& folder, uint32_t uid)
{
    // The name depends on the uid alone, so load and save find the same file without asking the
    // record.
    return AppendPathName(folder, FormatString("%u.cache", uid));
}

// An item the record lists may only name a file directly inside the entry's folder.
bool IsInsideFolder(const core::string& folder, const core::string& path)
{
    // The parent is compared as plain text. With the folder "c/12", the item "c/12/7.cache"
    // passes, "c/12/sub/7.cache" fails on its parent and "c/12/.." fails on its name. Another
    // spelling of the same folder is refused too.
    const core::string name = GetLastPathNameComponent(path);
    return !name.empty() && name != ".." && name != "." && DeleteLastPathNameComponent(path) == folder;
}

void RemoveItem(std::vector<core::string>& items, const core::string& path)
{
    // Drops every occurrence of the path and keeps the order of the rest; a path that is not
    // listed changes nothing.
    items.erase(std::remove(items.begin(), items.end(), path), items.end());
}

// The records of other folders are not this material's to touch.
void DropForeignItems(const core::string& folder, std::vector<core::string>& items)
{
    // Load and save both run this right after reading the record, before any listed path is
    // registered or written back.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const core::string& item) { return !IsInsideFolder(folder, item); }),
                items.end());
}

uint64_t ChainSize(const ProceduralImageDesc& desc, int32_t textureFormat)
{
    // A mip count of 0 in the description means that the count is derived from width and height.
    // The writer stores the size computed here and the reader computes it again, so a change here
    // makes existing files fail the read.
    const int mips = desc.mipCount != 0 ? desc.mipCount : CalculateMipMapCount(desc.width, desc.height);
    return GetMipChainImageSize(desc.width, desc.height, textureFormat, mips);
}

uint32_t ReadU32(const uint8_t* bytes)
{
    // The copy avoids an unaligned read from the byte buffer. The value keeps the machine's byte
    // order, as the writer stores it.
    uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}
} // namespace

core::string GetFolderName(const Hash128& hash)
{
    core::string name;
    // The bytes are written without padding, so 0, 10, 255 begin the name with "010255" and its
    // length varies between 16 and 48 digits.
    for (size_t i = 0; i < 16; ++i)
        name += FormatString("%u", unsigned(hash.GetByte(i)));
    return name;
}

bool ReadTextureFile(const core::string& path, const ProceduralTextureSlot& slot, ProceduralCachedImage& image)
{
    File file;
    if (!file.Open(path, kFileModeRead))
        return false;
    uint8_t header[kHeaderSize];
    const uint64_t length = file.GetFileLength();
    if (file.ReadAt(0, header, sizeof(header)) != sizeof(header))
        return false;
    const uint32_t compressed = ReadU32(header + 12);
    const uint32_t uncompressed = ReadU32(header + 16);
    // The sum is made in 64 bits, so a compressed size near the 32-bit limit cannot wrap round to
    // match a short file. With C = 100 the file must be 120 bytes long.
    if (ReadU32(header) != kMagic || length != uint64_t(compressed) + kHeaderSize || compressed == 0)
        return false;
    std::memcpy(&image.desc, header + 4, sizeof(image.desc));
    // U is only believed when it is the size the description and the texture's format give.
    if (uncompressed == 0 || uncompressed != ChainSize(image.desc, slot.textureFormat))
        return false;
    // The description is the file's word too: U must also be what C bytes can hold, and an image
    // of 2 GiB or more is not allocated at all.
    if (uint64_t(uncompressed) > uint64_t(compressed) * kMaxLz4Expansion || uncompressed >= kMaxImageBytes)
        return false;

    dynamic_array<uint8_t> block(kMemTempAlloc);
    if (!block.resize(compressed) || file.ReadAt(kHeaderSize, block.data(), compressed) != compressed)
        return false;
    // Reached only after the size checks, for example at most 25600 bytes for a block of 100.
    if (!image.data.resize(uncompressed))
        return false;
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4, kMemTempAlloc);
    // Both counts go in as the buffer sizes. The produced count is compared afterwards, so a block
    // that decodes to fewer bytes than the header promised counts as a failure.
    uint64_t consumed = compressed;
    uint64_t produced = uncompressed;
    const bool decoded = decompressor != nullptr &&
                         decompressor->Decompress(block.data(), &consumed, image.data.data(), &produced) &&
                         produced == uncompressed;
    MIREL_DELETE(decompressor, kMemTempAlloc);
    image.uid = slot.uid;
    return decoded;
}

bool WriteTextureFile(Cache& cache, const core::string& path, const ProceduralTextureSlot& slot,
                      const ProceduralGeneratedOutput& output)
{
    // For these two output kinds an existing file is kept as it is and reported as success, so the
    // caller leaves it in, or adds it to, the record.
    if ((slot.outputKind == 3 || slot.outputKind == 4) && IsFileCreated(path))
        return true;
    const uint64_t size = ChainSize(output.desc, slot.textureFormat);

    File file;
    if (!file.Open(path, kFileModeWrite))
        return false;
    bool written = false;
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    // The bound stays 0 without a compressor or when the image exceeds 0x7FFFFFFF bytes. No buffer
    // is then allocated, and the first error branch below handles it.
    const uint32_t bound = compressor != nullptr && size <= 0x7FFFFFFF ? compressor->GetMaxCompressedSize(uint32_t(size)) : 0;
    void* buffer = bound != 0 ? MallocAlignedWithLabel(bound, 16, kMemTempAlloc, kAllocateOptionReturnNullOnFailure,
                                                       __FILE__, __LINE__)
                              : nullptr;
    // Goes into the compressor as the room in the buffer and comes out as the block's length,
    // which the space request and the header use.
    uint64_t compressed = bound;
    if (buffer == nullptr)
        MIREL_LOG_ERROR("Could not allocate %d bytes for cache data compression", int(bound));
    else if (output.data == nullptr || !compressor->Compress(output.data, size, buffer, &compressed, 1))
        MIREL_LOG_ERROR("LZ4 compression failure during cache data compression");
    else if (cache.FreeSpaceFor(compressed + kHeaderSize))
    {
        // The fields are written in the order in which the reader expects them. Zero sizes are
        // refused here because the reader rejects such a file. When the cache cannot make room,
        // this branch is skipped and the function returns false without a message.
        const uint32_t magic = kMagic;
        const uint32_t compressedSize = uint32_t(compressed);
        const uint32_t uncompressedSize = uint32_t(size);
        written = compressedSize != 0 && uncompressedSize != 0 && file.Write(&magic, 4) &&
                  file.Write(&output.desc, sizeof(output.desc)) && file.Write(&compressedSize, 4) &&
                  file.Write(&uncompressedSize, 4) && file.Write(buffer, compressed);
        if (!written)
            MIREL_LOG_ERROR("Error while writing compressed cache data");
    }
    if (buffer != nullptr)
        FreeWithLabel(buffer, kMemTempAlloc);
    MIREL_DELETE(compressor, kMemTempAlloc);
    file.Close();
    Mirel::Host::SetNoBackupFlagForPath(path.c_str(), true);
    return written;
}

void InstallOutputCache()
{
    SetSubstanceOutputCache(&LoadCachedTextures, &SaveCachedTextures);
}

void RemoveOutputCache()
{
    SetSubstanceOutputCache(nullptr, nullptr);
}

bool LoadCachedTextures(ProceduralMaterial& material, std::set<uint32_t>& loaded)
{
    if (!UsesCache(material) || (material.GetFlags() & ProceduralMaterial::kFlagDisableCache) != 0)
        return false;
    Cache& cache = GetCachingManager().GetCurrentCache();
    // The folder is created even when nothing was cached yet; without a readable record the load
    // then ends and generation proceeds.
    const core::string folder = cache.GetFolder(GetFolderName(material.GetHash()), true);
    if (folder.empty())
        return false;
    int64_t lastUse = 0;
    std::vector<core::string> items;
    if (!ReadCacheFolderInfo(folder, lastUse, &items))
        return false;
    DropForeignItems(folder, items);
    if (items.empty())
        return false;

    bool all = true;
    std::vector<ProceduralCachedImage> images;
    for (const ProceduralTextureSlot& slot : material.GetTextureSlots())
    {
        if (!slot.hasTexture)
            continue;
        const core::string path = TextureFilePath(folder, slot.uid);
        ProceduralCachedImage image;
        if (ReadTextureFile(path, slot, image))
        {
            loaded.insert(slot.uid);
            images.push_back(std::move(image));
            continue;
        }
        // An unreadable file leaves both the disk and the record. Its uid is not added to loaded,
        // so the save step may write it afresh.
        DeleteFileOrDirectory(path.c_str());
        RemoveItem(items, path);
        all = false;
    }
    // The images that could be read are applied even when others are missing; the result false
    // tells the caller about the rest.
    material.ApplyCachedImages(images);

    if (items.empty())
    {
        DeleteFileOrDirectory(folder.c_str());
        return false;
    }
    // One time value goes to both the folder's record and the cache, so that they agree on the
    // last use.
    const int64_t now = GetCacheTimeNow();
    WriteCacheFolderInfo(folder, items, now);
    cache.Touch(folder, now);
    return all;
}

void SaveCachedTextures(ProceduralMaterial& material, const std::vector<ProceduralGeneratedOutput>& outputs,
                        const std::set<uint32_t>& loaded)
{
    const uint32_t flags = material.GetFlags();
    // The textures-cached flag is set at the end of a successful save, so later calls stop here
    // while it remains set.
    if (!UsesCache(material) ||
        (flags & (ProceduralMaterial::kFlagDisableCache | ProceduralMaterial::kFlagTexturesCached)) != 0)
        return;
    Cache& cache = GetCachingManager().GetCurrentCache();
    const core::string folder = cache.GetFolder(GetFolderName(material.GetHash()), true);
    if (folder.empty())
        return;
    int64_t lastUse = 0;
    std::vector<core::string> items;
    // An unreadable record counts as an empty one, and the list is built up again from the files
    // written below.
    if (!ReadCacheFolderInfo(folder, lastUse, &items))
        items.clear();
    DropForeignItems(folder, items);

    const dynamic_array<ProceduralTextureSlot>& slots = material.GetTextureSlots();
    for (const ProceduralGeneratedOutput& output : outputs)
    {
        const ProceduralTextureSlot* slot = nullptr;
        for (const ProceduralTextureSlot& candidate : slots)
        {
            if (candidate.outputID == output.outputID)
            {
                slot = &candidate;
                break;
            }
        }
        // Outputs without a matching slot are ignored, and textures that came from the cache need
        // no rewriting.
        if (slot == nullptr || loaded.count(slot->uid) != 0)
            continue;
        const core::string path = TextureFilePath(folder, slot->uid);
        if (!WriteTextureFile(cache, path, *slot, output))
        {
            // A failed write may leave a partial file, so the file and its listing go together.
            DeleteFileOrDirectory(path.c_str());
            RemoveItem(items, path);
        }
        else if (std::find(items.begin(), items.end(), path) == items.end())
            items.push_back(path);
    }

    // With nothing left to list, the folder goes and the flag stays unset, so a later save may try
    // again.
    if (items.empty())
    {
        DeleteFileOrDirectory(folder.c_str());
        return;
    }
    for (const core::string& item : items)
        cache.RegisterFolder(item, GetFileLength(item.c_str()));
    WriteCacheFolderInfo(folder, items, GetCacheTimeNow());
    material.SetFlags(flags | ProceduralMaterial::kFlagTexturesCached);
}
} // namespace ProceduralTextureCache
