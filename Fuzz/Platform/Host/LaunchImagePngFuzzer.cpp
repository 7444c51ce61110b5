// Launch images are PNG files of the bundle, decoded before anything else is drawn: any bytes
// either become an RGBA8 image within the limits or are refused whole with a reason.
#include "Fuzz/FuzzTarget.h"
#include "Platform/Host/HostImages.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mirel::Host::Image image;
    std::string error;
    const bool ok = Mirel::Host::DecodePng(data, size, image, error);
    if (!ok)
    {
        fuzz::Require(!error.empty());
        fuzz::Require(image.pixels.empty() && image.width == 0 && image.height == 0);
        return 0;
    }
    fuzz::Require(image.width >= 1 && image.width <= Mirel::Host::kMaxPngSide);
    fuzz::Require(image.height >= 1 && image.height <= Mirel::Host::kMaxPngSide);
    fuzz::Require(static_cast<uint64_t>(image.width) * image.height <= Mirel::Host::kMaxPngPixels);
    fuzz::Require(image.pixels.size() == static_cast<size_t>(image.width) * image.height * 4);
    return 0;
}
