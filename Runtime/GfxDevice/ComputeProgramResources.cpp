#include "Runtime/GfxDevice/ComputeProgramResources.h"

namespace
{
RenderTextureFormatLookup s_RenderTextureFormatLookup = nullptr;
}

void SetRenderTextureFormatLookup(RenderTextureFormatLookup lookup)
{
    s_RenderTextureFormatLookup = lookup;
}

int32_t FindRenderTextureFormat(TextureId texture)
{
    return s_RenderTextureFormatLookup != nullptr ? s_RenderTextureFormatLookup(texture) : -1;
}
