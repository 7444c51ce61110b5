/*
 * Keeps one process-wide provider pointer, neither owned nor locked; installing null removes it.
 */
#include "Runtime/Image/TextureStorageProvider.h"

namespace
{
ITextureStorageProvider* s_Provider = nullptr;
}

ITextureStorageProvider* GetTextureStorageProvider()
{
    return s_Provider;
}

void SetTextureStorageProvider(ITextureStorageProvider* provider)
{
    s_Provider = provider;
}
