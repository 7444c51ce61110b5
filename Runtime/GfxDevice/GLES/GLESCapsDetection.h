#pragma once

// The probe of the running GL implementation that fills GraphicsCapabilities and its GLES
// sub-record, once per device start, on the rendering thread with a context current and the call
// layer's entry points loaded. Every later decision of the backend reads what this wrote. The
// shared rules below are also asked by other backend code.
#include <cstdint>

class GLCallLayerGLES;
struct GraphicsCapabilities;
struct GLESCapabilities;

// Fills the record for the requested level; on return `level` holds the level the device runs
// at (a desktop request is lowered to what the context offers). Logs the renderer, vendor,
// version and extension list.
void DetectGLESCaps(GLCallLayerGLES& layer, GraphicsCapabilities& caps, int32_t& level);
// Fills renderTextureFormatSupport, probing render textures with framebuffers; runs after the
// translation tables are filled (it creates textures of their formats).
void DetectRenderTextureFormats(GLCallLayerGLES& layer, GraphicsCapabilities& caps);

// The sub-record the last detection filled (the global record's before any).
GLESCapabilities& GetGLESCaps();

bool HasRGTextures(const GLCallLayerGLES& layer, int32_t level, bool clamped);
bool HasMSAARenderToTexture(const GLCallLayerGLES& layer, bool clamped);
bool HasS3TC(const GLCallLayerGLES& layer, bool clamped);
bool HasTextureStorage(const GLCallLayerGLES& layer, const GraphicsCapabilities& caps, int32_t level, bool clamped);
bool HasDrawBuffers(const GLCallLayerGLES& layer, int32_t level);
