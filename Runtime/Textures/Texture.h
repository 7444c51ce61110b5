#pragma once

#include <cstdint>

// The texture state that is global to every texture: the anisotropic filtering mode with the
// anisotropy limits it implies, and the number of top mip levels every texture drops. Quality
// settings push them; textures read them when they apply their sampler settings or upload.
// Main thread only.
class Texture
{
public:
    // 0 disabled, 1 per texture, 2 forced on. On a change the limits follow: mode 2 the forced
    // minimum and the maximum, mode 1 1 and the maximum, mode 0 1 and 1.
    static void SetGlobalAnisotropicMode(int mode);
    static int GetGlobalAnisotropicMode();
    static void GetGlobalAnisoLimits(int& minimum, int& maximum);

    // The number of top mip levels to drop (0: full resolution). reupload asks for every loaded
    // texture to be uploaded again when the limit changed.
    static void SetGlobalTextureLimit(int limit, bool reupload);
    static int GetGlobalTextureLimit();

    static constexpr int kForcedMinimumAnisotropy = 9;
    static constexpr int kMaximumAnisotropy = 16;
};

// Uploads every loaded texture again after the device lost its context; no texture keeps device
// data yet, so there is none to upload.
void ReloadAllTextures();
