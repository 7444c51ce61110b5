#pragma once

// GLCallLayerGLES: the one object every GL call of the OpenGL ES backend goes through. It holds
// the entry points resolved at start-up, the translation tables (GLTranslationGLES.h), a cache of
// the GL state it has set (so that calls that would change nothing are skipped) and the thin
// wrappers that consult both, and it creates, checks and deletes shader and program objects.
//
//   GLCallLayerGLES layer;          // with a current context
//   layer.Init(level);              // entry points, capabilities, tables; now the current layer
//   layer.ResetGLState(defaults);   // known GL state; the cache is valid from here on
//   layer.BindTextureToUnit(0, texture, kGLTexDim2D);
//
// The device owns one layer for its lifetime; buffer, texture, framebuffer and program code reach
// it through GetCurrentGLCallLayer. Used only on the thread that owns the current GL context; the
// layer takes no locks. Code that calls GL itself must not change state the cache tracks.
#include "Runtime/GfxDevice/GLES/CallLayer/GLEntryPointsGLES.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLTranslationGLES.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

namespace Mirel::Host
{
class GLContext;
}

// What ResetGLState binds for the context that became current: its default framebuffer and the
// vertex array object it keeps (0 when it keeps none).
struct GLContextDefaultsGLES
{
    GLuint defaultFramebuffer = 0;
    GLuint vertexArray = 0;
};

// GL name value marking a cached binding as unknown: the next wrapper call issues its GL call.
constexpr GLuint kGLUnsetName = 0xFFFFFFFFu;

class GLCallLayerGLES
{
public:
    static constexpr int kMaxTextureUnits = 32;
    static constexpr int kMaxUniformBufferBases = 64;
    static constexpr int kMaxTransformFeedbackBases = 4;
    static constexpr int kMaxShaderStorageBases = 24;
    static constexpr int kMaxAtomicCounterBases = 8;
    static constexpr int kMaxVertexAttributes = 11;

    // Records the current context and thread; the cache starts invalid.
    GLCallLayerGLES();
    ~GLCallLayerGLES();
    GLCallLayerGLES(const GLCallLayerGLES&) = delete;
    GLCallLayerGLES& operator=(const GLCallLayerGLES&) = delete;

    // The entry points. Null where the implementation has none; wrappers that use optional ones
    // are reached only when the capabilities say the feature exists.
    GLEntryPointsGLES gl;

    // --- Start-up and queries (GLCallLayerGLES.cpp) ---

    // Publishes the layer as the current one, stores the level in the capabilities, loads the
    // entry points and runs InitFromEntryPoints. The capability detection may lower the level.
    void Init(int32_t level);
    // Resolves every entry point by name, then the fallbacks; see the .cpp for the order.
    void LoadGLEntryPoints(int32_t level);
    // What Init does once the entry points are loaded: detection, translation tables, render
    // texture formats. A test may wrap entries of `gl` between the two.
    void InitFromEntryPoints(int32_t level);
    // The extension-gated fallbacks of LoadGLEntryPoints: each fills a still-null pointer, and
    // only when the implementation reports the extension.
    void LoadExtensionEntryPoints();

    // The implementation names the extension (always false under "-no-extensions").
    bool HasGLExtension(const char* name) const;
    // Level 1: GL_EXTENSIONS as it is; other levels: " name" for every indexed extension.
    std::string GetGLExtensionsString() const;
    // Kind 0 vendor, 1 renderer, 2 version; null when GL has none.
    const char* GetGLString(int32_t kind) const;
    // Kind 0 flush, 1 finish, anything else nothing.
    void SubmitGLCommands(int32_t kind) const;

    const GLTranslationGLES& Translation() const { return *m_TranslationView; }
    Mirel::Host::GLContext* Context() const { return m_Context; }
    std::thread::id OwnerThread() const { return m_Thread; }
    bool IsStateCacheValid() const { return m_CacheValid; }
    int32_t GetActiveTextureUnit() const { return m_ActiveUnit; }
    GLuint GetUnitTexture(int32_t unit) const { return m_UnitTexture[unit]; }
    int32_t GetUnitDimension(int32_t unit) const { return m_UnitDimension[unit]; }
    GLuint GetBoundBuffer(int32_t target) const { return m_Buffer[target]; }
    GLuint GetUniformBufferBase(int32_t index) const { return m_UniformBufferBase[index]; }

    // --- Cached state (GLStateCacheGLES.cpp) ---

    // Puts a fresh or newly current context into the layer's default state and marks the cache
    // valid; run after Init and whenever another platform context becomes current.
    void ResetGLState(const GLContextDefaultsGLES& defaults);

    void UseProgram(GLuint program, bool hasTessellation);
    GLuint GetCurrentProgram() const { return m_Program; }
    // Slot 0 draw, 1 read. Skipped whenever the slot already holds it; a shared GL_FRAMEBUFFER
    // target sets both slots.
    void BindFramebuffer(int32_t slot, GLuint framebuffer);
    GLuint GetBoundFramebuffer(int32_t slot) const { return m_Framebuffer[slot]; }
    void Enable(int32_t capability);
    void Disable(int32_t capability);
    bool IsEnabled(int32_t capability) const { return (m_Enabled >> capability) & 1u; }
    void ActiveTexture(int32_t unit);
    // On the active unit.
    void BindTexture(GLuint texture, int32_t dimension);
    void BindTextureToUnit(int32_t unit, GLuint texture, int32_t dimension);
    void BindSampler(int32_t unit, GLuint sampler);
    // Binds the buffer for a data operation and returns the GL target the operation is issued on:
    // the upload target of the capabilities unless buffers bind to their own targets.
    GLenum BindBufferForData(GLuint buffer, int32_t target);
    void UnbindBufferForData(int32_t target);
    void BindElementArrayBuffer(GLuint buffer);
    void BindDrawIndirectBuffer(GLuint buffer);
    void BindUniformBufferBase(int32_t index, GLuint buffer);
    void BindTransformFeedbackBase(int32_t index, GLuint buffer);
    void BindShaderStorageBase(int32_t index, GLuint buffer);
    void BindAtomicCounterBase(int32_t index, GLuint buffer);
    void BindVertexArray(GLuint vertexArray);
    // kind 0 float, 1 normalised, 2 integer (3 has no GL call and must not be passed);
    // componentType as GLTranslationGLES::VertexComponentType.
    void SetVertexAttribute(int32_t index, GLuint buffer, int32_t kind, int32_t components, int32_t componentType,
                            int32_t stride, const void* pointer);
    void DisableVertexAttribute(int32_t index);
    void SetPatchVertices(int32_t count);
    // Skipped only for the same record object with the same reference: state records are
    // long-lived and shared.
    void ApplyStencilRecord(const GLStencilStateGLES* record, int32_t reference);
    void SetPolygonMode(bool wireframe);
    // 0 none, 1 front, 2 back.
    void SetCullMode(int32_t mode);

    // Set whenever the element-array binding changed; the device clears it once it has
    // re-applied its vertex input.
    bool elementArrayBindingChanged = false;

    // --- Uncached calls ---

    void ClearBoundFramebuffer(GLbitfield bits, const float color[4], int32_t stencil, float depth);
    // Topology codes 0 triangles, 1 strip, 2 quads, 3 lines, 4 line strip, 5 points.
    void DrawArrays(int32_t topology, int32_t first, int32_t count, int32_t instances);
    // 16-bit indices. A base vertex the implementation cannot take is ignored.
    void DrawElements(int32_t topology, uintptr_t byteOffset, int32_t count, int32_t baseVertex, int32_t instances);
    void DrawArraysIndirect(int32_t topology, uintptr_t offset);
    void DrawCapturingTransformFeedback(int32_t topology, int32_t count);
    GLint GetInteger(GLenum pname) const;
    // Red, green, blue, alpha, depth, stencil bits, samples, sample buffers, coverage samples and
    // coverage buffers; 0 where not asked.
    void GetFramebufferBits(GLint bits[10]) const;

    // --- Shader and program objects (GLShaderObjectsGLES.cpp) ---
    // Names 0 and 0xFFFFFFFF both mean none; failures set the caller's variable to 0xFFFFFFFF.

    // Creates and compiles; the result is checked by CheckShaderCompiled.
    GLuint CreateShader(int32_t stage, const char* source);
    // True when compiled; otherwise prints the source and log, deletes the shader and clears the
    // variable.
    bool CheckShaderCompiled(GLuint& shader);
    void DeleteShader(GLuint& shader);
    // Attaches every non-zero stage in the order given; does not link.
    GLuint CreateProgram(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry, GLuint fragment);
    GLuint CreateLinkedComputeProgram(GLuint compute);
    void LinkProgram(GLuint program);
    bool CheckProgramLinked(GLuint& program);
    // Unbinds the program first when it is the current one.
    void DeleteProgram(GLuint& program);
    // Debug labels, only with GL_EXT_debug_label; object kinds as GLTranslationGLES::ObjectKind.
    void SetObjectLabel(int32_t kind, GLuint name, GLsizei length, const char* text);
    void GetObjectLabel(int32_t kind, GLuint name, GLsizei bufferSize, GLsizei* length, char* text);

    // --- Textures, renderbuffers and samplers (GLTexturesGLES.cpp) ---
    // Dimensions as GfxTextureDimensionGLES, rows of the format table. Whatever needs a binding
    // borrows the active unit and binds its previous texture back afterwards.

    GLuint GenTexture();
    GLuint CreateTexture(int32_t dimension, uint32_t row, int32_t mipCount, int32_t width, int32_t height,
                         int32_t depth);
    // The mip count actually allocated: the chain stops at the row's smallest block.
    int32_t AllocateTextureStorage(GLuint texture, int32_t dimension, uint32_t row, int32_t mipCount, int32_t width,
                                   int32_t height, int32_t depth);
    // face -1 for no cube face.
    void UploadTextureImage(GLuint texture, int32_t dimension, int32_t face, uint32_t row, int32_t level,
                            int32_t width, int32_t height, int32_t depth, int32_t dataSize, const void* data);
    void UploadTextureSubImage(GLuint texture, int32_t dimension, uint32_t row, int32_t level, int32_t x, int32_t y,
                               int32_t z, int32_t width, int32_t height, int32_t depth, int32_t dataSize,
                               const void* data);
    void GenerateMipmaps(GLuint texture, int32_t dimension);
    // On the texture bound to the active unit. Compare mode 0 compares, 1 does not; sRGB decode
    // mode 0 decodes, 1 skips; other modes leave those parameters alone.
    void ApplyTextureSamplerSettings(int32_t dimension, int32_t filter, int32_t wrap, int32_t anisotropy,
                                     bool hasMipmaps, int32_t compareMode, float mipBias, int32_t sRGBDecodeMode);
    void SetTextureSwizzle(int32_t dimension, uint32_t swizzle);
    // Unbinds the name from every unit caching it; the variable becomes kGLUnsetName.
    void DeleteGLTexture(GLuint& texture);
    // False (and an error) when the sizes are not whole tiles; the tail level is read back.
    bool CreateSparseTextureStorage(int32_t dimension, uint32_t row, int32_t mipCount, int32_t width, int32_t height,
                                    GLint& tileWidth, GLint& tileHeight, int32_t& firstTailLevel);
    void CommitSparsePages(int32_t dimension, int32_t level, int32_t x, int32_t y, int32_t z, int32_t width,
                           int32_t height, int32_t depth, bool commit);
    GLuint CreateRenderbuffer(int32_t samples, uint32_t row, int32_t width, int32_t height);
    void DeleteRenderbuffer(GLuint& renderbuffer);
    GLuint CreateSampler(int32_t filter, int32_t wrap, int32_t anisotropy);
    void DeleteSampler(GLuint& sampler);

    // --- Buffer objects (GLBuffersGLES.cpp) ---
    // Targets as GfxBufferTargetGLES; every data operation binds through BindBufferForData.

    GLuint CreateBuffer(int32_t target, GLsizeiptr size, const void* data, GLenum usage);
    void BufferData(GLuint buffer, int32_t target, GLsizeiptr size, const void* data, GLenum usage);
    void BufferSubData(GLuint buffer, int32_t target, GLintptr offset, GLsizeiptr size, const void* data);
    void* MapBufferRange(GLuint buffer, int32_t target, GLintptr offset, GLsizeiptr size, GLbitfield access);
    void UnmapBuffer(GLuint buffer, int32_t target);
    void FlushMappedBufferRange(GLuint buffer, int32_t target, GLintptr offset, GLsizeiptr size);
    // From `source` bound to the copy-read target into `destination` on the copy-write target.
    void CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset,
                           GLsizeiptr size);
    void ClearBuffer(GLuint buffer, int32_t target);
    // Zeroes the first `size` bytes: a clear call where there is one, else a written mapping.
    void ClearBufferRange(GLuint buffer, int32_t target, GLsizeiptr size);
    // Unbinds the name from every cached binding holding it; the variable becomes kGLUnsetName.
    void DeleteGLBuffer(GLuint& buffer);

    // --- Framebuffer objects (GLFramebuffersGLES.cpp) ---

    GLuint CreateFramebuffer();
    // Binds the framebuffer while its status is read; with `report` an incomplete one is logged
    // with its attachments. Slot 0 is bound back afterwards.
    bool CheckFramebufferComplete(GLuint framebuffer, bool report);
    // A slot holding the name is rebound to the replacement (0 when that is the name itself).
    void DeleteFramebuffer(GLuint& framebuffer, GLuint replacement);
    void SetDrawBuffers(int32_t count, const GLenum* buffers);
    struct BlitRect
    {
        int32_t x, y, width, height;
    };
    // Read kind as GetGLReadDrawBuffer (1 leaves the read buffer alone), mask kind as
    // GetGLBlitMask. A scaled blit of a multisampled source without scaled resolves goes through
    // `intermediate`.
    void BlitFramebuffer(GLuint source, int32_t readKind, GLuint destination, GLuint intermediate,
                         const BlitRect& sourceRect, const BlitRect& destinationRect, int32_t maskKind);
    void ResolveFramebuffer(GLuint source, int32_t readKind, GLuint destination, int32_t width, int32_t height,
                            int32_t maskKind);

private:
    struct VertexAttributeRecord
    {
        uint64_t pointer = 0;
        int32_t stride = 0;
        GLuint buffer = 0;
        uint32_t code = 0;
        bool operator==(const VertexAttributeRecord& other) const
        {
            return pointer == other.pointer && stride == other.stride && buffer == other.buffer && code == other.code;
        }
    };

    // Fills a still-null entry from the running image, else from the platform's lookup, but only
    // when one of the extensions that define the name is reported.
    template <typename Proc>
    void ResolveIfMissing(Proc& entry, const char* name, std::initializer_list<const char*> extensions);
    GLenum Primitive(int32_t topology) const;
    void BindBufferBase(GLenum target, GLuint* cache, int32_t index, GLuint buffer);
    void BindCachedBuffer(int32_t target, GLuint buffer);

    std::unique_ptr<GLTranslationGLES> m_Translation;
    // The tables the accessors read.
    const GLTranslationGLES* m_TranslationView = nullptr;

    GLuint m_Program = 0;
    bool m_ProgramHasTessellation = false;
    GLuint m_Framebuffer[2] = {};
    GLuint m_Buffer[kGLBufferTargetCount] = {};
    GLuint m_UniformBufferBase[kMaxUniformBufferBases] = {};
    GLuint m_TransformFeedbackBase[kMaxTransformFeedbackBases] = {};
    GLuint m_ShaderStorageBase[kMaxShaderStorageBases] = {};
    GLuint m_AtomicCounterBase[kMaxAtomicCounterBases] = {};
    uint64_t m_Enabled = 0;
    int32_t m_ActiveUnit = 0;
    GLuint m_UnitTexture[kMaxTextureUnits] = {};
    int32_t m_UnitDimension[kMaxTextureUnits] = {};
    GLuint m_UnitSampler[kMaxTextureUnits] = {};
    GLuint m_VertexArray = 0;
    uint32_t m_EnabledAttributes = 0;
    VertexAttributeRecord m_Attributes[kMaxVertexAttributes];
    int32_t m_PatchVertices = 0;
    const GLStencilStateGLES* m_StencilRecord = nullptr;
    int32_t m_StencilReference = 0;
    bool m_Wireframe = false;
    int32_t m_CullMode = 0;

    Mirel::Host::GLContext* m_Context = nullptr;
    std::thread::id m_Thread;
    bool m_CacheValid = false;
};

// The layer initialised last; null before any and once that layer is destroyed.
GLCallLayerGLES* GetCurrentGLCallLayer();

// The address of a GL function by name, from the running image (opened once, lazily bound,
// local symbols); null when there is none. Any thread.
void* ResolveGLSymbol(const char* name);
