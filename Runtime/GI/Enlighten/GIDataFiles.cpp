// GI data files: the scene's folder, file names, opening, the "ecm" image and the load order.
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/GIDataStore.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>

// The build index wins whenever it is 0 or more, and scenePath is then ignored, even if the index
// finds no entry.
core::string GetSceneGIFolder(int32_t buildIndex, const core::string& scenePath)
{
    core::string path;
    if (buildIndex >= 0)
    {
        const BuildSettings* settings = GetBuildSettings();
        // The index is known to be non-negative here, so the cast to size_t cannot wrap. Missing
        // settings and an index past the list both leave the path empty rather than fail.
        if (settings && size_t(buildIndex) < settings->GetScenes().size())
            path = settings->GetScenes()[size_t(buildIndex)];
    }
    else
    {
        path = scenePath;
    }
    const core::string directory = DeleteLastPathNameComponent(path);
    const core::string name = DeletePathNameExtension(GetLastPathNameComponent(path));
    return AppendPathName(AppendPathName(directory, "GI"), name);
}

core::string MakeGIFileName(const Hash128& hash, const char* extension)
{
    const core::string text = Hash128ToString(hash);
    // The first two hex digits become a subfolder, which spreads the files over at most 256
    // folders.
    core::string name(text.c_str(), 2);
    name += "/";
    name += text;
    name += ".";
    name += extension;
    return name;
}

namespace
{

// The test is on the folder alone, since the name is always relative; a relative folder is made
// absolute only after the join.
core::string ResolveGIPath(const core::string& folder, const core::string& name)
{
    const core::string joined = AppendPathName(folder, name);
    return IsAbsoluteFilePath(folder.c_str()) ? joined : PathToAbsolutePath(joined.c_str());
}

// Kept as an array, not a pointer, so that sizeof counts its characters: 10 with the terminator,
// hence the 9 compared in OpenGIFile.
constexpr char kArchivePrefix[] = "archive:/";

} // namespace

bool OpenGIFile(FileAccessor& accessor, const core::string& folder, const core::string& name, bool quiet)
{
    if (accessor.OpenPath(ResolveGIPath(folder, name).c_str(), kFileModeRead))
        return true;
    if (std::strncmp(folder.c_str(), kArchivePrefix, sizeof(kArchivePrefix) - 1) == 0)
    {
        // Two components come off: "archive:/Main/GI/Town" gives "archive:/Main", so the second
        // try is under "archive:/Main/Lightmaps" with the same two-digit subfolder and name.
        const core::string grandparent = DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder));
        if (accessor.OpenPath(ResolveGIPath(AppendPathName(grandparent, "Lightmaps"), name).c_str(), kFileModeRead))
            return true;
    }
    if (!quiet)
        LogFormatted(kLogError, __FILE__, __LINE__, "Failed opening GI file: '%s'.\n", name.c_str());
    return false;
}

// The texels are left uninitialised for the caller to fill. A size that is not positive still
// gives an image, with null pixels and the sizes stored as passed.
RGBXImage* CreateRGBXImage(int32_t width, int32_t height)
{
    RGBXImage* image = MIREL_NEW(RGBXImage, kMemGI);
    if (width > 0 && height > 0)
    {
        // Two int32 sizes at their maximum times 4 stay just below 2^64, so this product cannot
        // wrap; the SIZE_MAX test then matters where size_t is narrower than 64 bits.
        const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
        image->pixels = bytes > SIZE_MAX ? nullptr : MIREL_MALLOC_ALIGNED(kMemGI, size_t(bytes), 16);
        if (!image->pixels)
        {
            MIREL_DELETE(image, kMemGI);
            return nullptr;
        }
    }
    image->width = width;
    image->height = height;
    return image;
}

void DestroyRGBXImage(RGBXImage* image)
{
    if (!image)
        return;
    MIREL_FREE(kMemGI, image->pixels);
    MIREL_DELETE(image, kMemGI);
}

namespace
{

// Allocation callback for ReadArrayWith. It uses the same label and alignment as CreateRGBXImage,
// so DestroyRGBXImage can free pixels from either source. The second parameter is the callback
// context, unused here.
void* AllocateGIBlock(uint64_t bytes, void*)
{
    return bytes > SIZE_MAX ? nullptr : MIREL_MALLOC_ALIGNED(kMemGI, size_t(bytes), 16);
}

void FreeGIBlock(void* block, void*)
{
    MIREL_FREE(kMemGI, block);
}

} // namespace

bool ReadRGBXImage(RGBXImage& image, GIKit::Geo::IGeoStream& stream)
{
    int32_t width = 0;
    int32_t height = 0;
    if (!GIKit::Geo::ReadI32(stream, width) || !GIKit::Geo::ReadI32(stream, height))
        return false;
    // Sizes are whole and multiplied in 64 bits: two negative sizes would otherwise make a
    // positive count.
    if (width < 0 || height < 0)
        return false;
    const uint64_t texels = uint64_t(width) * uint64_t(height);
    // One zero side is enough: 0 x 7 is stored as width 0 and height 7, and the stream is not read
    // past the two sizes.
    if (texels == 0)
    {
        image.width = width;
        image.height = height;
        return true;
    }
    // The old texels go before the new ones are read, so both blocks are never held at once.
    // Clearing the fields first means a failed read leaves an empty image and no dangling pointer.
    MIREL_FREE(kMemGI, image.pixels);
    image.pixels = nullptr;
    image.width = 0;
    image.height = 0;
    void* pixels = nullptr;
    if (!GIKit::Geo::ReadArrayWith(stream, 4, texels, pixels, &AllocateGIBlock, &FreeGIBlock, nullptr))
        return false;
    image.pixels = pixels;
    image.width = width;
    image.height = height;
    return true;
}

bool WriteRGBXImage(const RGBXImage& image, GIKit::Geo::IGeoStream& stream)
{
    // Null pixels or a size that is not positive count as no texels, so only the two sizes are
    // written. Otherwise a short write, fewer texels than asked, gives false.
    const uint64_t texels =
        image.width > 0 && image.height > 0 && image.pixels ? uint64_t(image.width) * uint64_t(image.height) : 0;
    return GIKit::Geo::WriteI32(stream, image.width) && GIKit::Geo::WriteI32(stream, image.height) &&
           (texels == 0 || stream.Write(image.pixels, 4, texels) == texels);
}

bool LoadSystemData(GIDataStore& store, const core::string& folder, const dynamic_array<Hash128>& hashes)
{
    bool all = true;
    for (const Hash128& hash : hashes)
    {
        // A record whose core never loaded is not held: it is read again, and reported again.
        const RadiosityData* held = store.FindSystemData(hash);
        // A record alone proves little: LoadSystemCore removes the whole record when its texture
        // or image fails, and LoadMaterialData may then create a new one with material data only.
        // The core is therefore the test.
        if (held && held->radSystemCore)
            continue;
        // Every load runs, whatever the earlier ones did.
        bool ok = store.LoadInputWorkspace(folder, hash);
        // The call stands left of && so that an earlier failure cannot short-circuit it.
        ok = store.LoadVisibilityData(folder, hash) && ok;
        ok = store.LoadSystemCore(folder, hash) && ok;
        ok = store.LoadMaterialData(folder, hash) && ok;
        if (!ok)
        {
            LogFormatted(kLogError, __FILE__, __LINE__, "Failed loading Enlighten system data for hash: 0x%s",
                         Hash128ToString(hash).c_str());
            all = false;
        }
    }
    return all;
}

bool LoadProbeSetData(GIDataStore& store, const core::string& folder, const dynamic_array<Hash128>& hashes)
{
    bool all = true;
    for (const Hash128& hash : hashes)
        if (!store.FindProbeSetData(hash))
            all = store.LoadProbeSet(folder, hash) && all;
    return all;
}
