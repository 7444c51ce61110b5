#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstdint>

// Where the bulk bytes of an object live outside its own stored data: a byte range of another
// file. Transferred through TransferStreamingInfo as "offset", "size" and "path". Plain value,
// owned by the object that holds it.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;
};
