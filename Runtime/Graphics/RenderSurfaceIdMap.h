#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

// From a render texture's texture identifier to its colour surface, for code that is handed only
// the identifier; kept like the texture-id map. Made once after the device, freed with it; the
// device's thread.
class RenderSurfaceIdMap
{
public:
    // The surface, or null.
    RenderSurfaceBase* Find(TextureId id) const { return static_cast<RenderSurfaceBase*>(m_Map.Find(id)); }
    void Update(TextureId id, RenderSurfaceBase* surface) { m_Map.Update(id, surface); }
    void Remove(TextureId id) { m_Map.Remove(id); }
    size_t Size() const { return m_Map.Size(); }

private:
    TextureIdMap m_Map;
};

// Null before CreateRenderSurfaceIdMap and after DestroyRenderSurfaceIdMap.
RenderSurfaceIdMap* GetRenderSurfaceIdMap();
void CreateRenderSurfaceIdMap();
void DestroyRenderSurfaceIdMap();
