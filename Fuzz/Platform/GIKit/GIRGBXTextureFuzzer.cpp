// A GI kit RGBX texture file ("rgb") is outside input: any bytes, loaded through the kit's stream
// over a file, either leave the texture empty or give one that saves as the bytes it came from.
#include "Fuzz/Runtime/GI/GIFileFuzzTarget.h"
#include "Platform/GIKit/PrecomputedData.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    gi_fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Geo = GIKit::Geo;
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
    fuzz::Require(texture != nullptr);
    const bool loaded =
        gi_fuzz::ReadFromMemoryFile(data, size, [&](MirelGeoStream& stream) { return texture->Load(stream, -1); });
    if (loaded)
    {
        fuzz::Require(uint64_t(texture->GetWidth()) * uint64_t(texture->GetHeight()) * 4 <= size);
        gi_fuzz::RequireRewritesAsInput(
            *texture, [](Geo::IGeoStream& sink, const Geo::GeoRGBXTexture& t) { return t.Save(sink); }, data, size);
    }
    else
    {
        fuzz::Require(texture->GetTexels() == nullptr && texture->GetWidth() == 0);
    }
    texture->Release();
    return 0;
}
