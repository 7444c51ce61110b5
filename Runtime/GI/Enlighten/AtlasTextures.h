#pragma once

// The GI runtime's engine textures for the solver's outputs: the cube map of a dynamic cube-map
// output.
#include <cstdint>

class Cubemap;

// A cube map "Mirel GI cubemap" of size x size faces in four 8-bit channels (with a mip chain when
// mipMapped), linear, trilinear, its pixels zeroed and uploaded; null when it cannot be made.
// Main thread; the caller destroys it.
Cubemap* CreateGICubemap(int32_t size, bool mipMapped);
