// A GI cluster image file ("ecm") is outside input: any bytes, read through the kit's stream over
// a file, either fail or give an image whose texels fit the bytes and that writes back as them.
#include "Fuzz/Runtime/GI/GIFileFuzzTarget.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    gi_fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RGBXImage* image = CreateRGBXImage(0, 0);
    fuzz::Require(image != nullptr);
    const bool read =
        gi_fuzz::ReadFromMemoryFile(data, size, [&](MirelGeoStream& stream) { return ReadRGBXImage(*image, stream); });
    if (read)
    {
        fuzz::Require(image->width >= 0 && image->height >= 0);
        const uint64_t texels = uint64_t(image->width) * uint64_t(image->height);
        fuzz::Require((texels > 0) == (image->pixels != nullptr));
        fuzz::Require(texels * 4 + 8 <= size);
        gi_fuzz::RequireRewritesAsInput(
            *image, [](GIKit::Geo::IGeoStream& sink, const RGBXImage& i) { return WriteRGBXImage(i, sink); }, data,
            size);
    }
    DestroyRGBXImage(image);
    return 0;
}
