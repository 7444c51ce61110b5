/*
 * Keeps one state record per platform context, made when its handle is first seen, and points the
 * call layer at the current one. A switch looks up or creates the record, then hands its default
 * framebuffer and vertex array to the layer's state reset, so cached GL state does not leak from
 * one context into the next. The getters read the same current pointer and give null or 0 when
 * there is none.
 */
#include "Runtime/GfxDevice/GLES/ContextManagerGLES.h"

#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

bool NeedsVertexArrayObjects(int32_t level)
{
    return level >= 3;
}

int32_t GetGLFeatureLevelForRenderer(int32_t renderer, int32_t requestedAPI)
{
    // A request for API 3 gives level 2; a request of 0 or 6 is outside the range and gives 4.
    switch (renderer)
    {
    case 11:
        return requestedAPI >= 2 && requestedAPI <= 5 ? requestedAPI - 1 : 4;
    case 17:
        return 13;
    case 8:
        return 1;
    default:
        return 0;
    }
}

ContextStateGLES::ContextStateGLES(void* context, GLCallLayerGLES& layer) : framebuffers(context, layer), layer(&layer)
{
    if (NeedsVertexArrayObjects(GetGLESCaps().apiLevel))
        layer.gl.GenVertexArrays(1, &vertexArray);
}

ContextStateGLES::~ContextStateGLES()
{
    if (vertexArray != 0 && NeedsVertexArrayObjects(GetGLESCaps().apiLevel))
        layer->gl.DeleteVertexArrays(1, &vertexArray);
    vertexArray = 0;
}

ContextStateGLES* ContextManagerGLES::MakeContextCurrent(GLCallLayerGLES& layer, uintptr_t handle)
{
    if (handle == kMasterContextHandle)
    {
        if (!m_States.empty())
        {
            m_CurrentHandle = m_MasterHandle;
            m_Current = m_Master;
        }
    }
    else if (handle != m_CurrentHandle || m_Current == nullptr)
    {
        // A null current state forces this lookup even for an unchanged handle, as after
        // ForgetAllContexts. The platform context must already be current here, because a new
        // record may generate its vertex array in it.
        auto found = m_States.find(handle);
        if (found == m_States.end())
        {
            // Read before the insertion, after which the map is never empty.
            const bool first = m_States.empty();
            found = m_States.emplace(handle, std::make_unique<ContextStateGLES>(reinterpret_cast<void*>(handle), layer))
                        .first;
            if (first)
            {
                m_MasterHandle = handle;
                m_Master = found->second.get();
            }
        }
        m_CurrentHandle = handle;
        m_Current = found->second.get();
    }
    GLContextDefaultsGLES defaults;
    if (m_Current != nullptr)
    {
        defaults.defaultFramebuffer = m_Current->framebuffers.GetDefaultFramebuffer();
        defaults.vertexArray = m_Current->vertexArray;
    }
    layer.ResetGLState(defaults);
    return m_Current;
}

FramebufferManagerGLES* ContextManagerGLES::GetCurrentFramebufferManager() const
{
    return m_Current != nullptr ? &m_Current->framebuffers : nullptr;
}

uint32_t ContextManagerGLES::GetCurrentVertexArray()
{
    if (m_Current == nullptr)
        return 0;
    GLCallLayerGLES* layer = m_Current->layer;
    if (NeedsVertexArrayObjects(GetGLESCaps().apiLevel) && layer != nullptr &&
        !layer->gl.IsVertexArray(m_Current->vertexArray))
        layer->gl.GenVertexArrays(1, &m_Current->vertexArray);
    return m_Current->vertexArray;
}

uint32_t ContextManagerGLES::GetDefaultFramebufferName() const
{
    return m_Current != nullptr ? m_Current->framebuffers.GetDefaultFramebuffer() : 0;
}

void ContextManagerGLES::QueueSurfacePurgeOnOtherContexts(RenderSurfaceGLES* surface)
{
    for (auto& entry : m_States)
        if (entry.first != m_CurrentHandle)
            entry.second->framebuffers.QueueSurfacePurge(surface);
}

void ContextManagerGLES::ForgetAllContexts()
{
    for (auto& entry : m_States)
    {
        ContextStateGLES& state = *entry.second;
        state.framebuffers.ForgetCache();
        state.layer->BindVertexArray(state.vertexArray);
    }
    // The records and the master stay registered, so the next MakeContextCurrent finds them again
    // instead of building new ones.
    m_CurrentHandle = 0;
    m_Current = nullptr;
}
