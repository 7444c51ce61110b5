#pragma once

// Copies a texture onto the current render target with a tiny GLSL program and one triangle that
// covers the viewport, where a framebuffer blit cannot be used (a frame rendered at another
// resolution than the screen's). Built on first use; each framebuffer manager and the platform
// layer keep one. Context thread only.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;
class GLCallLayerGLES;

class TextureBlitterGLES
{
public:
    TextureBlitterGLES() = default;
    TextureBlitterGLES(const TextureBlitterGLES&) = delete;
    TextureBlitterGLES& operator=(const TextureBlitterGLES&) = delete;

    // True when a program exists. Once built the arguments of later calls are ignored. A program
    // that does not compile or link leaves nothing built and answers false.
    bool InitBlitter(GLCallLayerGLES& layer, GfxDevice& device, bool keepAlpha, bool convertToSRGB);
    void DestroyBlitter(GLCallLayerGLES& layer);
    void BlitTexture(GLCallLayerGLES& layer, GfxDevice& device, TextureId texture);
    // The source rectangle of a texture of the given size onto the destination rectangle; the
    // caller's viewport and scissor come back afterwards.
    void BlitTextureRegion(GLCallLayerGLES& layer, GfxDevice& device, int32_t sourceWidth, int32_t sourceHeight,
                           TextureId texture, const RectInt& source, const RectInt& destination);
    void DrawBlit(GLCallLayerGLES& layer, GfxDevice& device, TextureId texture, const float uvOffsetAndScale[4]);

    uint32_t GetProgram() const { return m_Program; }

private:
    uint32_t m_Program = 0;
    uint32_t m_VertexBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    int32_t m_TexLocation = -1;
    int32_t m_UVLocation = -1;
    DeviceDepthState* m_Depth = nullptr;
    DeviceStencilState* m_Stencil = nullptr;
    DeviceBlendState* m_Blend = nullptr;
    DeviceRasterState* m_Raster = nullptr;
};
