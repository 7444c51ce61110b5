#include "Runtime/Textures/Texture.h"

namespace
{
int s_AnisotropicMode = 1;
int s_AnisoMinimum = 1;
int s_AnisoMaximum = Texture::kMaximumAnisotropy;
int s_TextureLimit = 0;
} // namespace

void Texture::SetGlobalAnisotropicMode(int mode)
{
    if (mode == s_AnisotropicMode)
        return;
    s_AnisotropicMode = mode;
    switch (mode)
    {
        case 2:
            s_AnisoMinimum = kForcedMinimumAnisotropy;
            s_AnisoMaximum = kMaximumAnisotropy;
            break;
        case 1:
            s_AnisoMinimum = 1;
            s_AnisoMaximum = kMaximumAnisotropy;
            break;
        default:
            s_AnisoMinimum = 1;
            s_AnisoMaximum = 1;
            break;
    }
    // Loaded textures re-apply their sampler settings here once textures exist.
}

int Texture::GetGlobalAnisotropicMode()
{
    return s_AnisotropicMode;
}

void Texture::GetGlobalAnisoLimits(int& minimum, int& maximum)
{
    minimum = s_AnisoMinimum;
    maximum = s_AnisoMaximum;
}

void Texture::SetGlobalTextureLimit(int limit, bool reupload)
{
    if (limit == s_TextureLimit)
        return;
    s_TextureLimit = limit;
    // Loaded textures upload again at the new limit here once textures exist.
    (void)reupload;
}

int Texture::GetGlobalTextureLimit()
{
    return s_TextureLimit;
}

void ReloadAllTextures()
{
}
