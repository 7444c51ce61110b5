#pragma once

// Vertex declarations of the OpenGL ES device and the set-up that turns a declaration, a
// program's channel bindings and the bound vertex streams into GL vertex attribute pointers.
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstdint>

class GLCallLayerGLES;

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsLayout& layout) : layout(layout) {}
    // Per shader channel: stream, byte offset, format (2 32-bit colour, 4 32-bit integer) and
    // component count (0 absent).
    VertexChannelsLayout layout;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// A vertex stream as GL sees it.
struct VertexStreamGLES
{
    uint32_t buffer = 0;
    int32_t stride = 0;
};

// The device's default streams, used for channels a mesh lacks when a default vertex count is
// given: [0] the general one, [1] the one for normals and tangents.
struct DefaultVertexStreamsGLES
{
    VertexStreamGLES general;
    VertexStreamGLES normalTangent;
};

// The attribute location of a vertex component and its kind (0 float, 1 normalised); -1 for
// component 3, which has none.
int32_t GetVertexComponentLocation(int32_t component, int32_t* kind);

void SetupVertexAttributesGLES(GLCallLayerGLES& layer, const ShaderChannelBindings& bindings,
                               const VertexDeclarationGLES& declaration, const VertexStreamGLES* streams,
                               int32_t firstVertex, int32_t streamCount, int32_t defaultStreamVertexCount,
                               const DefaultVertexStreamsGLES* defaults);
