// Reads the input as the stored data of a 2D rigid body (first byte: bit 0 the byte-swapped read; the
// input is also read through the class's own tree by the converting read) and sets it up as loading
// does; Physics2DStoredReads.h says what must hold whatever the bytes.
#include "Fuzz/Runtime/Physics2D/Physics2DStoredReads.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    physics2d_fuzz::StartPhysics2DForFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    physics2d_fuzz::ReadBody(fuzz::CopyInput(data, size), (selector & 1) != 0);
    return 0;
}
