#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// An optional supplier of render-surface storage: a surface created with the provided-storage
// flag (0x400) has its texture's storage made by the provider instead of the device, e.g. over
// memory the platform shares. The device asks it once per surface, on the device's thread, with
// the surface's native texture bound on unit 0 (the active unit); a provider that defines the
// storage of that texture leaves the bindings as they are and answers true. False, or no
// provider installed, and the device allocates the storage itself.
//
//   SetTextureStorageProvider(&provider);   // before the surfaces are made
//   device.CreateRenderColorSurface(id, w, h, 1, 1, kTexDim2D, format, 0x400);
class ITextureStorageProvider
{
public:
    virtual ~ITextureStorageProvider() = default;
    virtual bool SupplySurfaceStorage(uint32_t nativeTexture, RenderSurfaceBase& surface) = 0;
};

// The installed provider, or null. Installing is not synchronised with surface creation: install
// before the device makes surfaces with the flag, remove after.
ITextureStorageProvider* GetTextureStorageProvider();
void SetTextureStorageProvider(ITextureStorageProvider* provider);
