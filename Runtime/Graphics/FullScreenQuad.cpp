/*
 * Sends the quad's four corners to the device between ImmediateBegin and ImmediateEnd, up the left
 * edge and down the right; each texture coordinate precedes the vertex it belongs to.
 */
#include "Runtime/Graphics/FullScreenQuad.h"

#include "Runtime/GfxDevice/GfxDevice.h"

void DrawFullScreenQuad(GfxDevice& device, const ShaderChannelBindings* channels, bool flipV, float uMax, float vMax)
{
    constexpr float kDepth = 0.1f;
    // With flipV and vMax 1, the bottom corners get v = 1.
    const float vLow = flipV ? vMax : 0.0f;
    const float vHigh = flipV ? 0.0f : vMax;
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(0.0f, vLow, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, kDepth);
    device.ImmediateTexCoordAll(0.0f, vHigh, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, kDepth);
    device.ImmediateTexCoordAll(uMax, vHigh, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, kDepth);
    device.ImmediateTexCoordAll(uMax, vLow, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, kDepth);
    device.ImmediateEnd();
}
