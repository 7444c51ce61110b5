// A GI kit probe-set core ("rpc") file is outside input: any bytes, read through the kit's stream over a file,
// either give no object or an object that writes back as the bytes it came from.
#include "Fuzz/Runtime/GI/GIFileFuzzTarget.h"
#include "Platform/GIKit/PrecomputedData.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    gi_fuzz::Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Kit = GIKit::Enlighten;
    return gi_fuzz::ReadAndRewrite(data, size, &Kit::ReadRadProbeSetCore, &Kit::WriteRadProbeSetCore,
                                   &Kit::ReleaseRadProbeSetCore);
}
