// Buffer-object calls of the call layer: creation, data, mapping, copies, zero-filling, deletion.
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"

#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <cstring>

// Null data allocates the storage but leaves its contents undefined.
GLuint GLCallLayerGLES::CreateBuffer(int32_t target, GLsizeiptr size, const void* data, GLenum usage)
{
    GLuint buffer = 0;
    gl.GenBuffers(1, &buffer);
    BufferData(buffer, target, size, data, usage);
    return buffer;
}

void GLCallLayerGLES::BufferData(GLuint buffer, int32_t target, GLsizeiptr size, const void* data, GLenum usage)
{
    gl.BufferData(BindBufferForData(buffer, target), size, data, usage);
}

void GLCallLayerGLES::BufferSubData(GLuint buffer, int32_t target, GLintptr offset, GLsizeiptr size, const void* data)
{
    gl.BufferSubData(BindBufferForData(buffer, target), offset, size, data);
}

void* GLCallLayerGLES::MapBufferRange(GLuint buffer, int32_t target, GLintptr offset, GLsizeiptr size,
                                      GLbitfield access)
{
    return gl.MapBufferRange(BindBufferForData(buffer, target), offset, size, access);
}

void GLCallLayerGLES::UnmapBuffer(GLuint buffer, int32_t target)
{
    gl.UnmapBuffer(BindBufferForData(buffer, target));
}

// The offset counts from the start of the mapped range, not of the buffer, and GL accepts the call
// only for a mapping made with GL_MAP_FLUSH_EXPLICIT_BIT.
void GLCallLayerGLES::FlushMappedBufferRange(GLuint buffer, int32_t target, GLintptr offset, GLsizeiptr size)
{
    gl.FlushMappedBufferRange(BindBufferForData(buffer, target), offset, size);
}

void GLCallLayerGLES::CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset,
                                        GLintptr destinationOffset, GLsizeiptr size)
{
    BindBufferForData(destination, kGLBufferCopyWrite);
    // While the cache is not valid the recorded name may differ from GL's real binding, so the
    // source is then bound without relying on the comparison.
    if (!m_CacheValid || m_Buffer[kGLBufferCopyRead] != source)
        BindCachedBuffer(kGLBufferCopyRead, source);
    gl.CopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, sourceOffset, destinationOffset, size);
}

void GLCallLayerGLES::ClearBuffer(GLuint buffer, int32_t target)
{
    const uint32_t zero = 0;
    // Without the entry point the buffer is neither bound nor changed; unlike ClearBufferRange,
    // there is no mapping fallback.
    if (gl.ClearBufferData != nullptr)
        gl.ClearBufferData(BindBufferForData(buffer, target), GL_R32UI, GL_RED, GL_UNSIGNED_INT, &zero);
}

void GLCallLayerGLES::ClearBufferRange(GLuint buffer, int32_t target, GLsizeiptr size)
{
    const GLESCapabilities& gles = GetGLESCaps();
    if (gles.hasClearBufferData && gl.ClearBufferSubData != nullptr)
    {
        const uint32_t zero = 0;
        gl.ClearBufferSubData(BindBufferForData(buffer, target), GL_R32UI, 0, size, GL_RED, GL_UNSIGNED_INT, &zero);
    }
    else if (gles.hasMapBufferRange)
    {
        const GLenum glTarget = BindBufferForData(buffer, target);
        // The invalidate bit lets the driver avoid waiting for the GPU to finish with the old
        // contents; it applies to the whole buffer, not just the mapped bytes. For a size of 10,
        // the rounding below writes 8 bytes.
        void* bytes = gl.MapBufferRange(glTarget, 0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (bytes == nullptr)
            return;
        // Whole words only, as the clear call would.
        std::memset(bytes, 0, size_t(size) / 4 * 4);
        gl.UnmapBuffer(glTarget);
    }
}

// The buffer leaves the cached bindings before it is deleted, because GL may hand the same name
// out again and a cache still holding it would take the new buffer for one already bound. The
// caller's variable becomes kGLUnsetName, so a repeated call returns at once.
void GLCallLayerGLES::DeleteGLBuffer(GLuint& buffer)
{
    if (buffer == 0 || buffer == kGLUnsetName)
        return;
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const GLESCapabilities& gles = caps.gles;
    const auto unbind = [this, buffer](int32_t target) {
        if (m_Buffer[target] == buffer)
            BindCachedBuffer(target, 0);
    };
    unbind(kGLBufferArray);
    unbind(kGLBufferElementArray);
    // Targets beyond the two basic ones are touched only where the implementation has them, since
    // binding to an unknown target raises a GL error.
    if (gles.hasQueryBufferObject)
        unbind(kGLBufferQuery);
    if (gles.hasIndirectParameters)
        unbind(kGLBufferParameter);
    if (gles.hasCopyBuffer)
    {
        unbind(kGLBufferCopyRead);
        unbind(kGLBufferCopyWrite);
    }
    if (caps.supportsComputeShaders)
        unbind(kGLBufferDispatchIndirect);
    if (gles.hasDrawIndirect)
        unbind(kGLBufferDrawIndirect);
    // One buffer may sit at several indices, so the scan does not stop at the first match. GL is
    // called only for a match, so a target whose cache lacks this name costs no GL call.
    const auto unbindBases = [this, buffer](GLenum target, GLuint* cache, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            if (cache[i] == buffer)
            {
                cache[i] = 0;
                gl.BindBufferBase(target, GLuint(i), 0);
            }
    };
    unbindBases(GL_UNIFORM_BUFFER, m_UniformBufferBase, kMaxUniformBufferBases);
    unbindBases(GL_TRANSFORM_FEEDBACK_BUFFER, m_TransformFeedbackBase, kMaxTransformFeedbackBases);
    unbindBases(GL_SHADER_STORAGE_BUFFER, m_ShaderStorageBase, kMaxShaderStorageBases);
    unbindBases(GL_ATOMIC_COUNTER_BUFFER, m_AtomicCounterBase, kMaxAtomicCounterBases);
    gl.DeleteBuffers(1, &buffer);
    buffer = kGLUnsetName;
}
