#include "Runtime/GfxDevice/ImmediateModeRenderer.h"

#include "Runtime/GfxDevice/GfxDevice.h"

ImmediateModeRenderer::ImmediateModeRenderer(GfxDevice& device) : m_Device(device)
{
    ResetCurrentVertex();
}

void ImmediateModeRenderer::Begin(int32_t topology, const ShaderChannelBindings*)
{
    if (m_Recording)
        return;
    m_Topology = topology;
    ResetCurrentVertex();
    // Recording writes into a chunk of the device's dynamic vertex buffer (made here on first
    // use). No buffer hands out chunks yet, so the calls up to End are ignored.
    m_Device.GetDynamicVBO();
    m_Recording = false;
    m_VertexCount = 0;
}

void ImmediateModeRenderer::Vertex(float x, float y, float z)
{
    if (!m_Recording)
        return;
    m_Current.position[0] = x;
    m_Current.position[1] = y;
    m_Current.position[2] = z;
    ++m_VertexCount;
}

void ImmediateModeRenderer::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void ImmediateModeRenderer::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r;
    m_Current.color[1] = g;
    m_Current.color[2] = b;
    m_Current.color[3] = a;
}

void ImmediateModeRenderer::TexCoordAll(float x, float y, float z)
{
    for (float(&coords)[3] : m_Current.texCoords)
    {
        coords[0] = x;
        coords[1] = y;
        coords[2] = z;
    }
}

void ImmediateModeRenderer::TexCoord(int32_t unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    m_Current.texCoords[unit][0] = x;
    m_Current.texCoords[unit][1] = y;
    m_Current.texCoords[unit][2] = z;
}

void ImmediateModeRenderer::End()
{
    m_Recording = false;
    m_VertexCount = 0;
}

void ImmediateModeRenderer::ResetCurrentVertex()
{
    m_Current = {};
    for (float& c : m_Current.color)
        c = 1.0f;
}
