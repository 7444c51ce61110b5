// A renderer's lightmap data as the lighting reads and moves it: the dynamic lightmap scale-offset
// of a renderer in its realtime-GI system here; the shifts of the renderers' stored lightmap
// indices, declared with the lightmap settings (Runtime/Lighting/LightmapSettings.h), are defined
// in RendererLightmaps.cpp.
#pragma once

#include "Runtime/Lighting/EnlightenSceneMapping.h"

class BaseRenderer;

// The entry's scale-offset in its system, corrected for a statically batched renderer by the
// renderer's own dynamic lightmap scale-offset; unchanged for a null renderer.
GIScaleOffset GetDynamicLightmapScaleOffset(const BaseRenderer* renderer,
                                            const EnlightenRendererInformation& rendererInformation);
