/*
 * Sets up vertex attributes on a real ES 3 context and reads the resulting state back from GL. A
 * shared layout describes one interleaved stream; bindings pair its channels with shader
 * components, and the setup call turns both into enabled arrays, sizes and pointers. Each test
 * works inside its own vertex array, which has to be bound before the setup and stay bound for the
 * queries, as GL keeps attribute state there. Without an ES 3 context the tests are skipped.
 */
#include "Runtime/GfxDevice/GLES/Buffers/VertexInputGLES.h"

#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstring>

namespace
{
using VertexInput = HeadlessGLES;

GLint AttributeValue(GLCallLayerGLES& layer, GLuint location, GLenum name)
{
    // The initial -1 differs from the values the tests expect, so a query that writes nothing
    // makes the check fail.
    GLint value = -1;
    layer.gl.GetVertexAttribiv(location, name, &value);
    return value;
}

VertexChannelsLayout Layout()
{
    VertexChannelsLayout layout;
    // Clears the whole struct so that the channels not set below are zero. The three that are set
    // fill a 24-byte vertex: position at 0, colour at 12 and two texcoord floats at 16.
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    layout.channels[kShaderChannelColor] = {0, 12, 2, 3};
    layout.channels[kShaderChannelTexCoord0] = {0, 16, 0, 2};
    return layout;
}
} // namespace

// Components map to their locations; a 32-bit colour always passes four components; the
// declaration cache makes one declaration per layout.
TEST_F(VertexInput, ComponentsReachTheirLocations)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    // A new vertex array starts with all attributes disabled, so what the queries find enabled was
    // enabled by the setup call.
    GLuint vertexArray = 0;
    layer->gl.GenVertexArrays(1, &vertexArray);
    layer->BindVertexArray(vertexArray);
    GLuint buffer = layer->CreateBuffer(kGLBufferArray, 1024, nullptr, GL_STATIC_DRAW);

    VertexDeclarationCacheGLES cache;
    const VertexChannelsLayout layout = Layout();
    auto* declaration = static_cast<VertexDeclarationGLES*>(cache.GetVertexDeclaration(layout));
    // A second lookup of an equal layout must return the very same pointer, not just an equal
    // declaration.
    EXPECT_EQ(cache.GetVertexDeclaration(layout), declaration);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 0);
    bindings.Bind(kShaderChannelColor, 1);
    bindings.Bind(kShaderChannelTexCoord0, 4);
    const VertexStreamGLES stream = {buffer, 24};
    // The 2 is the first vertex, which the pointer check below relies on: 16 + 24 * 2 = 64.
    SetupVertexAttributesGLES(*layer, bindings, *declaration, &stream, 2, 1, 0, nullptr);

    EXPECT_EQ(AttributeValue(*layer, 0, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
    EXPECT_EQ(AttributeValue(*layer, 1, GL_VERTEX_ATTRIB_ARRAY_SIZE), 4);
    EXPECT_EQ(AttributeValue(*layer, 1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), 1);
    EXPECT_EQ(AttributeValue(*layer, 3, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1) << "texcoord 0 on component 4";
    EXPECT_EQ(AttributeValue(*layer, 3, GL_VERTEX_ATTRIB_ARRAY_SIZE), 2);
    EXPECT_EQ(GLuint(AttributeValue(*layer, 3, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING)), buffer);
    void* pointer = nullptr;
    layer->gl.GetVertexAttribPointerv(3, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 16u + 24u * 2u) << "offset plus stride times first vertex";
    // No channel was bound to location 2, so it must stay as the new vertex array had it.
    EXPECT_EQ(AttributeValue(*layer, 2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);

    int32_t kind = 0;
    // Past the unspecified component 3, locations run one lower than components: 4 goes to 3 and
    // 11 to 10. Component 14 breaks that pattern, landing on location 2 and setting the kind to 1.
    EXPECT_EQ(GetVertexComponentLocation(11, &kind), 10);
    EXPECT_EQ(GetVertexComponentLocation(14, &kind), 2);
    EXPECT_EQ(kind, 1);

    layer->DeleteGLBuffer(buffer);
    // Unbinding through the layer first means that the deleted array is not the last one bound
    // there.
    layer->BindVertexArray(0);
    layer->gl.DeleteVertexArrays(1, &vertexArray);
}

// Component 3 warns and binds nothing; a location past the limit warns and stays disabled; a
// channel the mesh lacks reads the default stream when a vertex count is given.
TEST_F(VertexInput, WarningsAndDefaultStreams)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    GLuint vertexArray = 0;
    layer->gl.GenVertexArrays(1, &vertexArray);
    layer->BindVertexArray(vertexArray);
    GLuint buffer = layer->CreateBuffer(kGLBufferArray, 1024, nullptr, GL_STATIC_DRAW);
    GLuint normals = layer->CreateBuffer(kGLBufferArray, 1200, nullptr, GL_STATIC_DRAW);
    VertexChannelsLayout layout = Layout();
    // Places the normals on stream 1, while the calls below pass a single stream, so this is the
    // channel the mesh lacks.
    layout.channels[kShaderChannelNormal] = {1, 0, 0, 3};
    const VertexDeclarationGLES declaration(layout);
    const VertexStreamGLES stream = {buffer, 24};

    ShaderChannelBindings unspecified;
    unspecified.Bind(kShaderChannelTexCoord0, 3);
    {
        LogCapture capture;
        SetupVertexAttributesGLES(*layer, unspecified, declaration, &stream, 0, 1, 0, nullptr);
        // Comparing the full text also proves that the warning appears exactly once and nothing
        // else is logged.
        EXPECT_EQ(capture.Text(), "Warning: unspecified texcoord bound\n");
    }
    for (GLuint location = 1; location < 11; ++location)
        EXPECT_EQ(AttributeValue(*layer, location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0) << location;

    // Locations 0 to 7 remain. Component 10 maps to location 9 and falls outside, while component
    // 2, used later, still fits.
    GetGLESCaps().maxVertexAttributes = 8;
    ShaderChannelBindings beyond;
    beyond.Bind(kShaderChannelTexCoord0, 10);
    {
        LogCapture capture;
        SetupVertexAttributesGLES(*layer, beyond, declaration, &stream, 0, 1, 0, nullptr);
        EXPECT_EQ(capture.Text(), "Warning: Exceeds maximum vertex attributes.\n");
    }
    EXPECT_EQ(AttributeValue(*layer, 9, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);

    ShaderChannelBindings normal;
    normal.Bind(kShaderChannelNormal, 2);
    const DefaultVertexStreamsGLES defaults = {{buffer, 16}, {normals, 12}};
    SetupVertexAttributesGLES(*layer, normal, declaration, &stream, 0, 1, 0, &defaults);
    EXPECT_EQ(AttributeValue(*layer, 2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0) << "no default without a count";
    // The normals buffer holds 1200 bytes, exactly 100 vertices of 12 bytes, which matches the
    // count given here. The call differs from the one before it in that count alone.
    SetupVertexAttributesGLES(*layer, normal, declaration, &stream, 0, 1, 100, &defaults);
    EXPECT_EQ(AttributeValue(*layer, 2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
    EXPECT_EQ(GLuint(AttributeValue(*layer, 2, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING)), normals);

    layer->DeleteGLBuffer(buffer);
    layer->DeleteGLBuffer(normals);
    layer->BindVertexArray(0);
    layer->gl.DeleteVertexArrays(1, &vertexArray);
}
