#pragma once

// The textured quad that fills the render target.

class GfxDevice;
struct ShaderChannelBindings;

// The textured quad that fills the target: immediate-mode vertices in 0-1 coordinates at depth 0.1,
// white, with texture coordinates (on every unit) running from 0 to uMax across and from 0 to vMax
// up, or from vMax down to 0 when flipV is set (a source stored the other way up). The caller has
// set the matrices that map 0-1 onto the target and applied the pass whose vertex bindings
// `channels` are (null: the device's defaults). The device's thread.
//
//   // the pass applied, an orthographic projection for 0-1 loaded
//   DrawFullScreenQuad(device, &channels, false, 1.0f, 1.0f);
void DrawFullScreenQuad(GfxDevice& device, const ShaderChannelBindings* channels, bool flipV, float uMax, float vMax);
