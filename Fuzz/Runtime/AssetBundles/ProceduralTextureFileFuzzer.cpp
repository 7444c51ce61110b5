// Reads the input as a procedural texture's "%u.cache" file; the first byte chooses the texture
// format the slot expects. A file is read only when its sizes agree with its length and with the
// chain it describes, so a success always holds exactly that chain.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/AssetBundles/ProceduralTextureCache.h"
#include "Runtime/Image/ImageSize.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string s_Path;
const int32_t kFormats[] = {kTexFormatAlpha8, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGB565, kTexFormatDXT1,
                            kTexFormatDXT5, 0};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    char pattern[] = "/tmp/mirel-texture-cache-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    fuzz::Require(made != nullptr);
    s_Path = std::string(made) + "/1.cache";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    FILE* file = std::fopen(s_Path.c_str(), "wb");
    fuzz::Require(file != nullptr);
    fuzz::Require(size == 0 || std::fwrite(data, 1, size, file) == size);
    fuzz::Require(std::fclose(file) == 0);

    ProceduralTextureSlot slot;
    slot.uid = 1;
    slot.textureFormat = kFormats[selector % (sizeof(kFormats) / sizeof(kFormats[0]))];
    slot.hasTexture = true;
    ProceduralCachedImage image;
    if (ProceduralTextureCache::ReadTextureFile(core::string(s_Path.c_str()), slot, image))
    {
        const int mips = image.desc.mipCount != 0 ? image.desc.mipCount
                                                  : CalculateMipMapCount(image.desc.width, image.desc.height);
        fuzz::Require(image.data.size() ==
                      GetMipChainImageSize(image.desc.width, image.desc.height, slot.textureFormat, mips));
    }
    return 0;
}
