#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstddef>

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits: the names the bundle cache
// and the web downloads derive from addresses. Any thread.
core::string SHA1HexString(const void* data, size_t length);
