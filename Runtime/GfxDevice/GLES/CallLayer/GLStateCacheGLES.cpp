// The call layer's cached wrappers, its draw and clear calls and the reset to its default state.
// While the cache is invalid every wrapper issues its GL call; while it is valid a wrapper whose
// value is already set returns without one.
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"

#include "Platform/Host/HostGraphics.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <algorithm>

namespace
{
// Keeps a copy of GL binding and enable state in members and compares against it, so that repeated
// requests cost no GL call. The copy is right only while changes to that state pass through these
// wrappers on the same context. Draw calls take their primitive mode from the program set last by
// UseProgram, and their buffers from the earlier binds. ResetGLState marks the cache invalid,
// drives GL to known values through the same wrappers, and marks it valid as its last step.
bool IsDesktopLevel(int32_t level)
{
    return level >= 6 && level <= 13;
}
} // namespace

void GLCallLayerGLES::UseProgram(GLuint program, bool hasTessellation)
{
    // Only the name is compared, so hasTessellation is ignored when the program is already
    // current. It must be the same on each call for a given program.
    if (m_CacheValid && m_Program == program)
        return;
    m_Program = program;
    m_ProgramHasTessellation = hasTessellation;
    gl.UseProgram(program);
}

// Compares without looking at m_CacheValid, so an invalid cache does not force this bind. To force
// it, set the slot to kGLUnsetName first, as ResetGLState does.
void GLCallLayerGLES::BindFramebuffer(int32_t slot, GLuint framebuffer)
{
    if (m_Framebuffer[slot] == framebuffer)
        return;
    const GLenum target = Translation().FramebufferTarget(slot);
    // GL_FRAMEBUFFER sets the draw and the read binding in one call, so both slots have to take
    // the new name.
    if (target == GL_FRAMEBUFFER)
        m_Framebuffer[0] = m_Framebuffer[1] = framebuffer;
    else
        m_Framebuffer[slot] = framebuffer;
    gl.BindFramebuffer(target, framebuffer);
}

void GLCallLayerGLES::Enable(int32_t capability)
{
    // One bit per capability index, so indices must stay below 64; index 3 is bit value 8. The
    // shifted 1 is 64 bits wide because an int could not hold the higher bits.
    const uint64_t bit = uint64_t(1) << capability;
    if (m_CacheValid && (m_Enabled & bit) != 0)
        return;
    // Recorded even while the cache is invalid, so the bits already match GL when the reset turns
    // the cache on.
    m_Enabled |= bit;
    gl.Enable(GetGLCapability(capability));
}

void GLCallLayerGLES::Disable(int32_t capability)
{
    const uint64_t bit = uint64_t(1) << capability;
    if (m_CacheValid && (m_Enabled & bit) == 0)
        return;
    m_Enabled &= ~bit;
    gl.Disable(GetGLCapability(capability));
}

void GLCallLayerGLES::ActiveTexture(int32_t unit)
{
    if (m_CacheValid && m_ActiveUnit == unit)
        return;
    m_ActiveUnit = unit;
    gl.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

void GLCallLayerGLES::BindTexture(GLuint texture, int32_t dimension)
{
    // An unset active unit (after a reset began) acts as unit 0, which GL also has active then.
    const int32_t unit = m_ActiveUnit >= 0 ? m_ActiveUnit : 0;
    if (m_CacheValid && m_UnitTexture[unit] == texture)
        return;
    gl.BindTexture(Translation().TextureTarget(dimension), texture);
    m_UnitTexture[unit] = texture;
    m_UnitDimension[unit] = dimension;
}

// The order matters: BindTexture acts on the active unit and files the texture under it. The unit
// stays active afterwards.
void GLCallLayerGLES::BindTextureToUnit(int32_t unit, GLuint texture, int32_t dimension)
{
    ActiveTexture(unit);
    BindTexture(texture, dimension);
}

// Sampler binds name their unit directly, so the active texture unit is neither needed nor
// changed.
void GLCallLayerGLES::BindSampler(int32_t unit, GLuint sampler)
{
    if (m_CacheValid && m_UnitSampler[unit] == sampler)
        return;
    m_UnitSampler[unit] = sampler;
    gl.BindSampler(GLuint(unit), sampler);
}

// Returns the GL target the buffer was really bound to, which may be the shared upload target and
// not the one asked for. The data call that follows must use the returned value.
GLenum GLCallLayerGLES::BindBufferForData(GLuint buffer, int32_t target)
{
    const GLESCapabilities& gles = GetGLESCaps();
    const int32_t used = gles.bindBuffersToOwnTarget ? target : gles.uploadBufferTarget;
    if (!m_CacheValid || m_Buffer[used] != buffer)
        BindCachedBuffer(used, buffer);
    return Translation().BufferTarget(used);
}

// Takes the same target value as BindBufferForData, so both settle on the same slot. The unbind is
// issued without a cache comparison.
void GLCallLayerGLES::UnbindBufferForData(int32_t target)
{
    const GLESCapabilities& gles = GetGLESCaps();
    BindCachedBuffer(gles.bindBuffersToOwnTarget ? target : gles.uploadBufferTarget, 0);
}

// Records and binds unconditionally; skipping a redundant bind is left to the callers.
void GLCallLayerGLES::BindCachedBuffer(int32_t target, GLuint buffer)
{
    m_Buffer[target] = buffer;
    gl.BindBuffer(Translation().BufferTarget(target), buffer);
    // Raised on each bind to this target, including a rebind of the same buffer and binds that
    // arrive through BindBufferForData.
    if (target == kGLBufferElementArray)
        elementArrayBindingChanged = true;
}

void GLCallLayerGLES::BindElementArrayBuffer(GLuint buffer)
{
    if (m_CacheValid && m_Buffer[kGLBufferElementArray] == buffer)
        return;
    BindCachedBuffer(kGLBufferElementArray, buffer);
}

void GLCallLayerGLES::BindDrawIndirectBuffer(GLuint buffer)
{
    if (m_CacheValid && m_Buffer[kGLBufferDrawIndirect] == buffer)
        return;
    BindCachedBuffer(kGLBufferDrawIndirect, buffer);
}

// The cache array must be the one that belongs to target, and index must lie inside it, as neither
// is checked here.
void GLCallLayerGLES::BindBufferBase(GLenum target, GLuint* cache, int32_t index, GLuint buffer)
{
    if (m_CacheValid && cache[index] == buffer)
        return;
    cache[index] = buffer;
    gl.BindBufferBase(target, GLuint(index), buffer);
}

void GLCallLayerGLES::BindUniformBufferBase(int32_t index, GLuint buffer)
{
    BindBufferBase(GL_UNIFORM_BUFFER, m_UniformBufferBase, index, buffer);
}

void GLCallLayerGLES::BindTransformFeedbackBase(int32_t index, GLuint buffer)
{
    BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, m_TransformFeedbackBase, index, buffer);
}

void GLCallLayerGLES::BindShaderStorageBase(int32_t index, GLuint buffer)
{
    BindBufferBase(GL_SHADER_STORAGE_BUFFER, m_ShaderStorageBase, index, buffer);
}

void GLCallLayerGLES::BindAtomicCounterBase(int32_t index, GLuint buffer)
{
    BindBufferBase(GL_ATOMIC_COUNTER_BUFFER, m_AtomicCounterBase, index, buffer);
}

void GLCallLayerGLES::BindVertexArray(GLuint vertexArray)
{
    if (m_CacheValid && m_VertexArray == vertexArray)
        return;
    m_VertexArray = vertexArray;
    gl.BindVertexArray(vertexArray);
}

void GLCallLayerGLES::SetVertexAttribute(int32_t index, GLuint buffer, int32_t kind, int32_t components,
                                         int32_t componentType, int32_t stride, const void* pointer)
{
    const uint32_t bit = 1u << index;
    // Enabling is tracked apart from the pointer record. DisableVertexAttribute leaves the record
    // in place, so an attribute that is disabled and then set again with the same values needs
    // only this enable call.
    if (!m_CacheValid || (m_EnabledAttributes & bit) == 0)
    {
        gl.EnableVertexAttribArray(GLuint(index));
        m_EnabledAttributes |= bit;
    }
    VertexAttributeRecord record;
    record.pointer = uint64_t(reinterpret_cast<uintptr_t>(pointer));
    record.stride = stride;
    record.buffer = buffer;
    record.code = GetVertexAttributeCode(kind, components, componentType);
    if (m_CacheValid && m_Attributes[index] == record)
        return;
    m_Attributes[index] = record;
    // glVertexAttribPointer captures whatever buffer is bound to the array target at that moment,
    // so the bind has to come first. With a buffer bound, pointer is a byte offset into it.
    if (!m_CacheValid || m_Buffer[kGLBufferArray] != buffer)
        BindCachedBuffer(kGLBufferArray, buffer);
    const GLenum type = Translation().VertexComponentType(componentType);
    // Kind 0 converts to float as is, 1 normalises, 2 keeps integers. An unsigned byte of 255
    // reaches the shader as 255.0, 1.0 or the integer 255. Other kinds are recorded but set no
    // pointer.
    if (kind == 0 || kind == 1)
        gl.VertexAttribPointer(GLuint(index), components, type, kind == 1 ? GL_TRUE : GL_FALSE, stride, pointer);
    else if (kind == 2)
        gl.VertexAttribIPointer(GLuint(index), components, type, stride, pointer);
}

void GLCallLayerGLES::DisableVertexAttribute(int32_t index)
{
    const uint32_t bit = 1u << index;
    if (m_CacheValid && (m_EnabledAttributes & bit) == 0)
        return;
    m_EnabledAttributes &= ~bit;
    gl.DisableVertexAttribArray(GLuint(index));
}

void GLCallLayerGLES::SetPatchVertices(int32_t count)
{
    if (m_CacheValid && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    gl.PatchParameteri(GL_PATCH_VERTICES, count);
}

// The record is compared by address, not by content, so one changed in place after being applied
// is not sent again for the same reference. It must not be null.
void GLCallLayerGLES::ApplyStencilRecord(const GLStencilStateGLES* record, int32_t reference)
{
    if (m_CacheValid && m_StencilRecord == record && m_StencilReference == reference)
        return;
    m_StencilRecord = record;
    m_StencilReference = reference;
    // Routed through the wrappers so that the stencil bit in m_Enabled follows the record.
    if (record->enable != 0)
        Enable(kGLCapStencilTest);
    else
        Disable(kGLCapStencilTest);
    gl.StencilFuncSeparate(GL_FRONT, record->glFrontCompare, reference, record->readMask);
    gl.StencilOpSeparate(GL_FRONT, record->glFrontFail, record->glFrontDepthFail, record->glFrontPass);
    gl.StencilFuncSeparate(GL_BACK, record->glBackCompare, reference, record->readMask);
    gl.StencilOpSeparate(GL_BACK, record->glBackFail, record->glBackDepthFail, record->glBackPass);
    // The write mask covers both faces, just as the read mask and the reference above are shared
    // by front and back.
    gl.StencilMask(record->writeMask);
}

void GLCallLayerGLES::SetPolygonMode(bool wireframe)
{
    // Has no effect outside desktop GL, and m_Wireframe is left as it was.
    if (!GetGLESCaps().isDesktop)
        return;
    if (m_CacheValid && m_Wireframe == wireframe)
        return;
    m_Wireframe = wireframe;
    if (wireframe)
    {
        Enable(kGLCapPolygonOffsetLine);
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE_NV);
    }
    else
    {
        Disable(kGLCapPolygonOffsetLine);
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL_NV);
    }
}

// Mode 0 turns culling off, 1 culls front faces and 2 culls back faces. Any other value is stored
// without changing GL.
void GLCallLayerGLES::SetCullMode(int32_t mode)
{
    if (m_CacheValid && m_CullMode == mode)
        return;
    m_CullMode = mode;
    if (mode == 0)
        Disable(kGLCapCullFace);
    else if (mode == 1 || mode == 2)
    {
        gl.CullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(kGLCapCullFace);
    }
}

// Each clear value is sent only if its bit is set, so color is not read for a depth-only clear.
// The scissor test and the write masks in force still limit what glClear touches.
void GLCallLayerGLES::ClearBoundFramebuffer(GLbitfield bits, const float color[4], int32_t stencil, float depth)
{
    if (bits == 0)
        return;
    if ((bits & GL_COLOR_BUFFER_BIT) != 0)
        gl.ClearColor(color[0], color[1], color[2], color[3]);
    if ((bits & GL_DEPTH_BUFFER_BIT) != 0)
    {
        // The float version of the depth call comes from OpenGL ES and exists on desktop only with
        // ES2 compatibility; elsewhere the double version is used.
        if (GetGLESCaps().hasES2Compatibility)
            gl.ClearDepthf(depth);
        else
            gl.ClearDepth(double(depth));
    }
    if ((bits & GL_STENCIL_BUFFER_BIT) != 0)
        gl.ClearStencil(stencil);
    gl.Clear(bits);
}

// With tessellation stages in the program GL accepts patches only, so the requested topology is
// dropped.
GLenum GLCallLayerGLES::Primitive(int32_t topology) const
{
    return m_ProgramHasTessellation ? GLenum(GL_PATCHES) : GetGLTopology(topology);
}

void GLCallLayerGLES::DrawArrays(int32_t topology, int32_t first, int32_t count, int32_t instances)
{
    const GLenum mode = Primitive(topology);
    // Without instancing support the geometry is drawn once, whatever the instance count.
    if (instances > 1 && GetGraphicsCaps().hasInstancing)
        gl.DrawArraysInstanced(mode, first, count, instances);
    else
        gl.DrawArrays(mode, first, count);
}

// Indices are 16-bit and byteOffset counts bytes into the bound element array buffer, so starting
// at index 6 means an offset of 12. Bind that buffer with BindElementArrayBuffer beforehand.
void GLCallLayerGLES::DrawElements(int32_t topology, uintptr_t byteOffset, int32_t count, int32_t baseVertex,
                                   int32_t instances)
{
    const GLenum mode = Primitive(topology);
    const void* indices = reinterpret_cast<const void*>(byteOffset);
    const bool instanced = instances >= 2 && GetGraphicsCaps().hasInstancing;
    // A base vertex of 0 needs no special entry point, so such draws use the plain calls below.
    if (baseVertex != 0 && GetGLESCaps().hasDrawBaseVertex)
    {
        if (instanced)
            gl.DrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, instances, baseVertex);
        else
            gl.DrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, baseVertex);
        return;
    }
    if (instanced)
        gl.DrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, instances);
    else
        gl.DrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

// The offset is in bytes into the buffer set by BindDrawIndirectBuffer, from which GL reads the
// counts.
void GLCallLayerGLES::DrawArraysIndirect(int32_t topology, uintptr_t offset)
{
    gl.DrawArraysIndirect(Primitive(topology), reinterpret_cast<const void*>(offset));
}

// The capture buffers must already be bound with BindTransformFeedbackBase, and the program must
// be current before the capture begins.
void GLCallLayerGLES::DrawCapturingTransformFeedback(int32_t topology, int32_t count)
{
    gl.BeginTransformFeedback(GetGLTopology(topology));
    DrawArrays(topology, 0, count, 1);
    gl.EndTransformFeedback();
}

GLint GLCallLayerGLES::GetInteger(GLenum pname) const
{
    // Remains 0 if the query fails, because GL then writes nothing.
    GLint value = 0;
    gl.GetIntegerv(pname, &value);
    return value;
}

// Slots are fixed: 0 to 3 red, green, blue and alpha, 4 depth, 5 stencil, 6 and 7 samples and
// sample buffers, 8 and 9 the coverage pair. Slots whose feature is absent keep the 0 from the
// fill, which also avoids querying an enum the driver does not know.
void GLCallLayerGLES::GetFramebufferBits(GLint bits[10]) const
{
    std::fill(bits, bits + 10, 0);
    bits[0] = GetInteger(GL_RED_BITS);
    bits[1] = GetInteger(GL_GREEN_BITS);
    bits[2] = GetInteger(GL_BLUE_BITS);
    bits[3] = GetInteger(GL_ALPHA_BITS);
    bits[4] = GetInteger(GL_DEPTH_BITS);
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (caps.hasStencil)
        bits[5] = GetInteger(GL_STENCIL_BITS);
    if (caps.hasMSAA)
    {
        bits[6] = GetInteger(GL_SAMPLES);
        bits[7] = GetInteger(GL_SAMPLE_BUFFERS);
    }
    if (GetGLESCaps().hasNVCoverageSample)
    {
        bits[8] = GetInteger(GL_COVERAGE_SAMPLES_NV);
        bits[9] = GetInteger(GL_COVERAGE_BUFFERS_NV);
    }
}

void GLCallLayerGLES::ResetGLState(const GLContextDefaultsGLES& defaults)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const GLESCapabilities& gles = GetGLESCaps();
    const int32_t level = gles.apiLevel;

    // 1.
    m_Context = Mirel::Host::GetCurrentGLContext();
    m_Thread = std::this_thread::get_id();
    // From here to the end the wrappers that test this flag issue their calls even when the cached
    // value happens to match, which is what makes the reset reach GL.
    m_CacheValid = false;
    m_Enabled = 0;

    // 2. Capabilities.
    Disable(kGLCapDepthTest);
    Disable(kGLCapBlend);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    if (gles.hasSRGBWriteControl)
        Disable(kGLCapFramebufferSRGB);
    Enable(kGLCapDither);
    if (IsDesktopLevel(level) && caps.hasMSAA)
        Enable(kGLCapMultisample);
    if (gles.desktopContext)
        Enable(kGLCapTextureCubeMapSeamless);

    // 3. Fixed-function state.
    gl.DepthFunc(GL_NEVER);
    gl.DepthMask(GL_FALSE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.BlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)})
    {
        gl.StencilFuncSeparate(face, GL_ALWAYS, 0, 0xFF);
        gl.StencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.StencilMask(0xFF);
    // With no record remembered, the next ApplyStencilRecord cannot match and sends its whole
    // state.
    m_StencilRecord = nullptr;
    m_StencilReference = 0;

    // 4. Rasterisation.
    SetCullMode(2);
    gl.FrontFace(GL_CW);
    if (gles.isDesktop)
        SetPolygonMode(false);

    // 5. Samplers.
    const int32_t units = std::clamp(caps.maxTextureUnits, 0, kMaxTextureUnits);
    // Units the loop does not reach stay marked as unset, so a later BindSampler on one of them is
    // not skipped.
    std::fill(std::begin(m_UnitSampler), std::end(m_UnitSampler), kGLUnsetName);
    if (gles.hasSamplerObjects)
        for (int32_t unit = 0; unit < units; ++unit)
            BindSampler(unit, 0);

    // 6. Buffers.
    for (int32_t target : {int32_t(kGLBufferElementArray), int32_t(kGLBufferCopyWrite), int32_t(kGLBufferPixelPack),
                           int32_t(kGLBufferDispatchIndirect), int32_t(kGLBufferParameter)})
        m_Buffer[target] = kGLUnsetName;
    const auto unbind = [this](int32_t target) { BindCachedBuffer(target, 0); };
    unbind(kGLBufferArray);
    unbind(kGLBufferElementArray);
    if (gles.hasQueryBufferObject)
        unbind(kGLBufferQuery);
    if (gles.hasIndirectParameters)
        unbind(kGLBufferParameter);
    if (gles.hasDrawIndirect)
        unbind(kGLBufferDrawIndirect);
    if (gles.hasCopyBuffer)
    {
        unbind(kGLBufferCopyRead);
        unbind(kGLBufferCopyWrite);
    }
    if (gles.hasUniformBuffers)
        for (int32_t i = 0; i < std::min(gles.maxUniformBufferBindings, kMaxUniformBufferBases); ++i)
            BindUniformBufferBase(i, 0);
    if (caps.supportsTransformFeedback)
        for (int32_t i = 0; i < std::min(gles.maxTransformFeedbackBuffers, kMaxTransformFeedbackBases); ++i)
            BindTransformFeedbackBase(i, 0);
    if (caps.supportsComputeShaders)
    {
        for (int32_t i = 0; i < std::min(gles.maxShaderStorageBufferBindings, kMaxShaderStorageBases); ++i)
            BindShaderStorageBase(i, 0);
        for (int32_t i = 0; i < std::min(gles.maxAtomicCounterBufferBindings, kMaxAtomicCounterBases); ++i)
            BindAtomicCounterBase(i, 0);
        unbind(kGLBufferDispatchIndirect);
    }
    // No GL call here: no valid count is -1, so the first SetPatchVertices goes through.
    m_PatchVertices = -1;

    // 7. Program and textures; unit 0 ends active.
    UseProgram(0, false);
    m_ActiveUnit = -1;
    // Counts down so that the last bind leaves unit 0 active: with 16 units it runs from 15 to 0.
    for (int32_t unit = units - 1; unit >= 0; --unit)
        BindTextureToUnit(unit, 0, kGLTexDim2D);

    // 8. Pixel transfer.
    if (IsDesktopLevel(level) || (level >= 2 && level <= 4))
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // An alignment of 1 means rows without padding. Three RGB pixels of one byte per channel take
    // 9 bytes a row, where GL's default of 4 would make it 12.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // 9. Framebuffers, forced.
    m_Framebuffer[0] = m_Framebuffer[1] = kGLUnsetName;
    BindFramebuffer(0, defaults.defaultFramebuffer);
    // Binding slot 0 may have filled this slot too. Unsetting it again keeps the bind of 0 from
    // being skipped when the default framebuffer is itself 0.
    m_Framebuffer[1] = kGLUnsetName;
    BindFramebuffer(1, 0);

    // 10. The context's vertex array object.
    if (gles.useVertexArrayObjects)
        BindVertexArray(defaults.vertexArray);

    // 11. Vertex attributes.
    for (int32_t i = 0; i < std::min(gles.maxVertexAttributes, kMaxVertexAttributes); ++i)
        DisableVertexAttribute(i);
    m_EnabledAttributes = 0;
    std::fill(std::begin(m_Attributes), std::end(m_Attributes), VertexAttributeRecord());

    // 12.
    m_CacheValid = true;
}
