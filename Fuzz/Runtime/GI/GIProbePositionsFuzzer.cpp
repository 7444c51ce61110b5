// A GI probe-position file ("pos") is outside input: any bytes, read through the kit's stream
// over a file, either fail and leave no positions or give positions that fit the bytes and write
// back as them.
#include "Fuzz/Runtime/GI/GIFileFuzzTarget.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    gi_fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProbeSetPositions* positions = ProbeSetPositions::Create();
    fuzz::Require(positions != nullptr);
    const bool read =
        gi_fuzz::ReadFromMemoryFile(data, size, [&](MirelGeoStream& stream) { return positions->Read(stream); });
    if (read)
    {
        fuzz::RequireFits(positions->size(), sizeof(ProbePosition), size);
        gi_fuzz::RequireRewritesAsInput(
            *positions, [](GIKit::Geo::IGeoStream& sink, const ProbeSetPositions& p) { return p.Write(sink); }, data,
            size);
    }
    else
    {
        fuzz::Require(positions->size() == 0);
    }
    ProbeSetPositions::Destroy(positions);
    return 0;
}
