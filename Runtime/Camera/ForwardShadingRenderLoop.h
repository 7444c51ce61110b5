#pragma once

#include "Runtime/Camera/RenderObjectEntry.h"

#include <cstdint>

struct ActiveLights;
struct CameraRenderLoop;

// The forward object pass over one render-object list: opaque for the opaque and leftover lists,
// leftover for a deferred path's leftovers, clearsCamera only for the camera's own opaque pass
// (which applies the camera's clear first), eventFlags 128 for leftover lists. The objects
// themselves are not drawn yet.
void RenderForwardLoop(CameraRenderLoop& loop, RenderObjectList& list, bool opaque, bool leftover,
                       const ActiveLights& activeLights, bool clearsCamera, uint32_t eventFlags);
