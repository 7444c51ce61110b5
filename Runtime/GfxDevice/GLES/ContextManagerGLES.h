#pragma once

// Per-context state of the OpenGL ES device. Framebuffer and vertex array objects are not shared
// between GL contexts, so each platform context gets its own framebuffer manager and default
// vertex array object; buffers, textures and programs are shared and stay with the call layer.
// Every switch (even to the context already current) resets the call layer's state cache.
// The rendering thread only.
#include "Runtime/GfxDevice/GLES/Surfaces/FramebufferManagerGLES.h"

#include <cstdint>
#include <map>
#include <memory>

class GLCallLayerGLES;

struct ContextStateGLES
{
    ContextStateGLES(void* context, GLCallLayerGLES& layer);
    // Deletes the default vertex array object.
    ~ContextStateGLES();
    ContextStateGLES(const ContextStateGLES&) = delete;
    ContextStateGLES& operator=(const ContextStateGLES&) = delete;

    FramebufferManagerGLES framebuffers;
    // 0 where vertex array objects need not be bound.
    uint32_t vertexArray = 0;
    GLCallLayerGLES* layer;
};

class ContextManagerGLES
{
public:
    // The handle standing for the first context registered.
    static constexpr uintptr_t kMasterContextHandle = 1;

    ContextManagerGLES() = default;
    ContextManagerGLES(const ContextManagerGLES&) = delete;
    ContextManagerGLES& operator=(const ContextManagerGLES&) = delete;

    // Registers an unknown handle (the first one becomes the master), makes its state current and
    // resets the GL state cache for it. Null only for the master handle on an empty map.
    ContextStateGLES* MakeContextCurrent(GLCallLayerGLES& layer, uintptr_t handle);
    FramebufferManagerGLES* GetCurrentFramebufferManager() const;
    // Regenerated first when the context lost it.
    uint32_t GetCurrentVertexArray();
    uint32_t GetDefaultFramebufferName() const;
    void QueueSurfacePurgeOnOtherContexts(RenderSurfaceGLES* surface);
    // Every context's framebuffer cache is dropped and its vertex array bound; none is current.
    void ForgetAllContexts();

    ContextStateGLES* GetCurrentState() const { return m_Current; }
    ContextStateGLES* GetMasterState() const { return m_Master; }
    size_t GetContextCount() const { return m_States.size(); }

private:
    std::map<uintptr_t, std::unique_ptr<ContextStateGLES>> m_States;
    uintptr_t m_CurrentHandle = 0;
    ContextStateGLES* m_Current = nullptr;
    uintptr_t m_MasterHandle = 0;
    ContextStateGLES* m_Master = nullptr;
};

// Whether contexts need a vertex array object of their own bound (ES 3.1 and desktop levels).
bool NeedsVertexArrayObjects(int32_t level);

// The feature level a device of the renderer type starts at: the OpenGL ES 3 renderer (11) takes
// the platform's requested API value minus one for requests 2 to 5, else 4; OpenGL core (17) 13;
// OpenGL ES 2.0 (8) 1; anything else 0.
int32_t GetGLFeatureLevelForRenderer(int32_t renderer, int32_t requestedAPI);
