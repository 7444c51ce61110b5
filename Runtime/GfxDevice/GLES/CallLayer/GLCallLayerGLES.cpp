/*
 * Brings the call layer to life on the current GL context: it fills the table of GL function
 * pointers, then has capabilities, translation tables and render texture formats worked out
 * through it. Pointers are filled in order of preference, core names first and extension names
 * mostly only where a pointer is still null, so the order of the resolve calls decides which
 * variant is used. Extension queries go through the same table and depend on the API level, so
 * both must be set before the first query. The layer initialised last is reachable process-wide
 * until it is destroyed.
 */
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"

#include "Platform/Host/HostGraphics.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

namespace
{
GLCallLayerGLES* s_CurrentLayer = nullptr;

// Overwrites the pointer whatever it held, with null too; callers that want to keep an earlier
// result must test first.
template <typename Proc> void Store(Proc& entry, void* address)
{
    entry = reinterpret_cast<Proc>(address);
}

// Names only an extension defines: the running image first, then the platform's lookup. That
// lookup answers with a dispatch stub for any name at all, so it is asked only once the caller has
// found the owning extension reported; an ungated answer would fill pointers for functions that do
// not exist.
void* ResolveExtensionSymbol(const char* name)
{
    if (void* address = ResolveGLSymbol(name))
        return address;
    return Mirel::Host::GetGLProcAddress(name);
}

// Does not check the extension itself: the caller must have found it reported, because the
// platform lookup may answer for a function that does not exist.
template <typename Proc> void ResolveExtensionIfMissing(Proc& entry, const char* name)
{
    if (entry == nullptr)
        Store(entry, ResolveExtensionSymbol(name));
}

// Levels 0 and 5 fall in neither this range nor the desktop one, so they take neither branch of
// the debug set-up.
bool IsESLevel(int32_t level)
{
    return level >= 1 && level <= 4;
}

bool IsDesktopLevel(int32_t level)
{
    return level >= 6 && level <= 13;
}
} // namespace

void* ResolveGLSymbol(const char* name)
{
    static std::once_flag s_Once;
    static void* s_Image = nullptr;
    // A null path opens the running program itself, so dlsym also searches the libraries loaded
    // with it. The handle is opened once, even with several threads calling, and is kept for the
    // life of the process.
    std::call_once(s_Once, [] { s_Image = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL); });
    if (s_Image == nullptr || name == nullptr)
        return nullptr;
    return dlsym(s_Image, name);
}

// Null until the first Init, and again once the layer that was initialised last has been
// destroyed.
GLCallLayerGLES* GetCurrentGLCallLayer()
{
    return s_CurrentLayer;
}

// Members are initialised in declaration order, so m_Translation must stay declared before
// m_TranslationView, which points at the object it owns. The layer does not become the current one
// until Init.
GLCallLayerGLES::GLCallLayerGLES()
    : m_Translation(std::make_unique<GLTranslationGLES>()), m_TranslationView(m_Translation.get()),
      m_Context(Mirel::Host::GetCurrentGLContext()), m_Thread(std::this_thread::get_id())
{
    for (int32_t& dimension : m_UnitDimension)
        dimension = kGLTexDim2D;
}

GLCallLayerGLES::~GLCallLayerGLES()
{
    // Nothing may reach a layer that is gone through the process-wide pointer.
    if (s_CurrentLayer == this)
        s_CurrentLayer = nullptr;
    // The view does not own the tables, so it is cleared before they are freed and never dangles.
    m_TranslationView = nullptr;
    m_Translation.reset();
}

void GLCallLayerGLES::Init(int32_t level)
{
    // Read again because another context may have become current since construction.
    m_Context = Mirel::Host::GetCurrentGLContext();
    s_CurrentLayer = this;
    // Stored before loading, since HasGLExtension reads the level to choose between the single
    // extension string and the indexed query.
    GetGraphicsCaps().gles.apiLevel = level;
    LoadGLEntryPoints(level);
    InitFromEntryPoints(level);
}

// Works only from the pointers already in the table. Detection comes first because the translation
// tables are then filled from the same capabilities.
void GLCallLayerGLES::InitFromEntryPoints(int32_t level)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    DetectGLESCaps(*this, caps, level);
    m_Translation->Fill(caps, level);
    DetectRenderTextureFormats(*this, caps);
}

// Keeps a pointer that is already set, then tries the running image, and asks the platform only if
// one of the listed extensions is reported. One match is enough, as the name looked up is the same
// for the whole list.
template <typename Proc>
void GLCallLayerGLES::ResolveIfMissing(Proc& entry, const char* name, std::initializer_list<const char*> extensions)
{
    if (entry != nullptr)
        return;
    Store(entry, ResolveGLSymbol(name));
    if (entry != nullptr)
        return;
    for (const char* extension : extensions)
        if (HasGLExtension(extension))
        {
            Store(entry, Mirel::Host::GetGLProcAddress(name));
            return;
        }
}

void GLCallLayerGLES::LoadGLEntryPoints(int32_t level)
{
// Core names come first because HasGLExtension calls through this table. They are stored
// unconditionally, so a second load discards the pointers of the first, and a name not found
// leaves null for the fallbacks below.
#define MIREL_GLES_RESOLVE_CORE(member, type, name) Store(gl.member, ResolveGLSymbol(name));
    MIREL_GLES_CORE_ENTRY_POINTS(MIREL_GLES_RESOLVE_CORE)
#undef MIREL_GLES_RESOLVE_CORE

    ResolveIfMissing(gl.PatchParameteri, "glPatchParameteriOES", {"GL_OES_tessellation_shader"});
    ResolveIfMissing(gl.PatchParameteri, "glPatchParameteriEXT", {"GL_EXT_tessellation_shader"});
    // An empty extension list means the platform lookup is never asked; the name is found in the
    // running image or not at all.
    ResolveIfMissing(gl.PatchParameterfv, "glPatchParameterfvOES", {});
    ResolveIfMissing(gl.PatchParameterfv, "glPatchParameterfvEXT", {});
    ResolveIfMissing(gl.BufferStorage, "glBufferStorage", {"GL_ARB_buffer_storage"});
    ResolveIfMissing(gl.BufferStorage, "glBufferStorageEXT", {"GL_EXT_buffer_storage"});

    // The EXT multisample storage wins over the core one where both exist.
    void* multisampleEXT = ResolveGLSymbol("glRenderbufferStorageMultisampleEXT");
    if (multisampleEXT == nullptr && (HasGLExtension("GL_EXT_multisampled_render_to_texture") ||
                                      HasGLExtension("GL_EXT_framebuffer_multisample")))
        multisampleEXT = Mirel::Host::GetGLProcAddress("glRenderbufferStorageMultisampleEXT");
    // This replaces a core pointer that was already found, which ResolveIfMissing would not do.
    // The null test keeps the core pointer where the EXT function is absent.
    if (multisampleEXT != nullptr)
        Store(gl.RenderbufferStorageMultisample, multisampleEXT);

    ResolveIfMissing(gl.FramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT",
                     {"GL_EXT_multisampled_render_to_texture"});
    // The vendor variants from here on count only if neither the core nor the EXT name was found;
    // the first one that resolves wins.
    ResolveIfMissing(gl.RenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG",
                     {"GL_IMG_multisampled_render_to_texture"});
    ResolveIfMissing(gl.FramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleIMG",
                     {"GL_IMG_multisampled_render_to_texture"});
    ResolveIfMissing(gl.RenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE",
                     {"GL_APPLE_framebuffer_multisample"});
    ResolveIfMissing(gl.ResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE",
                     {"GL_APPLE_framebuffer_multisample"});
    ResolveIfMissing(gl.RenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV",
                     {"GL_NV_framebuffer_multisample"});

    // The debug extension's functions carry a KHR suffix on OpenGL ES and none on desktop GL, so
    // the level decides which names are looked up.
    if (IsESLevel(level))
    {
        ResolveIfMissing(gl.DebugMessageControl, "glDebugMessageControlKHR", {"GL_KHR_debug"});
        ResolveIfMissing(gl.DebugMessageCallback, "glDebugMessageCallbackKHR", {"GL_KHR_debug"});
        ResolveIfMissing(gl.DebugMessageInsert, "glDebugMessageInsertKHR", {"GL_KHR_debug"});
        ResolveIfMissing(gl.ObjectLabel, "glObjectLabelKHR", {"GL_KHR_debug"});
        ResolveIfMissing(gl.GetObjectLabel, "glGetObjectLabelKHR", {"GL_KHR_debug"});
        ResolveIfMissing(gl.PushDebugGroup, "glPushDebugGroupKHR", {"GL_KHR_debug"});
        ResolveIfMissing(gl.PopDebugGroup, "glPopDebugGroupKHR", {"GL_KHR_debug"});
    }
    else if (IsDesktopLevel(level))
    {
        ResolveIfMissing(gl.DebugMessageControl, "glDebugMessageControl", {});
        ResolveIfMissing(gl.DebugMessageCallback, "glDebugMessageCallback", {});
        ResolveIfMissing(gl.DebugMessageInsert, "glDebugMessageInsert", {});
        ResolveIfMissing(gl.ObjectLabel, "glObjectLabel", {});
        ResolveIfMissing(gl.GetObjectLabel, "glGetObjectLabel", {});
        ResolveIfMissing(gl.PushDebugGroup, "glPushDebugGroup", {});
        ResolveIfMissing(gl.PopDebugGroup, "glPopDebugGroup", {});
    }
    // A fallback for both kinds of level. It covers messages only, as GL_ARB_debug_output has no
    // object labels or debug groups.
    ResolveIfMissing(gl.DebugMessageControl, "glDebugMessageControlARB", {"GL_ARB_debug_output"});
    ResolveIfMissing(gl.DebugMessageCallback, "glDebugMessageCallbackARB", {"GL_ARB_debug_output"});
    ResolveIfMissing(gl.DebugMessageInsert, "glDebugMessageInsertARB", {"GL_ARB_debug_output"});

    ResolveIfMissing(gl.PushGroupMarkerEXT, "glPushGroupMarkerEXT", {"GL_EXT_debug_marker"});
    ResolveIfMissing(gl.PopGroupMarkerEXT, "glPopGroupMarkerEXT", {"GL_EXT_debug_marker"});
    ResolveIfMissing(gl.LabelObjectEXT, "glLabelObjectEXT", {"GL_EXT_debug_label"});
    ResolveIfMissing(gl.GetObjectLabelEXT, "glGetObjectLabelEXT", {"GL_EXT_debug_label"});

    ResolveIfMissing(gl.GenQueries, "glGenQueriesEXT", {"GL_EXT_occlusion_query_boolean", "GL_EXT_disjoint_timer_query"});
    ResolveIfMissing(gl.DeleteQueries, "glDeleteQueriesEXT", {"GL_EXT_occlusion_query_boolean", "GL_EXT_disjoint_timer_query"});
    ResolveIfMissing(gl.BeginQuery, "glBeginQueryEXT", {"GL_EXT_occlusion_query_boolean", "GL_EXT_disjoint_timer_query"});
    ResolveIfMissing(gl.EndQuery, "glEndQueryEXT", {"GL_EXT_occlusion_query_boolean", "GL_EXT_disjoint_timer_query"});
    // Timestamps belong to the timer extension alone. If only GL_EXT_occlusion_query_boolean is
    // reported, the platform lookup supplies glGenQueriesEXT above but is not asked for this one.
    ResolveIfMissing(gl.QueryCounter, "glQueryCounterEXT", {"GL_EXT_disjoint_timer_query"});
    ResolveIfMissing(gl.GetQueryObjectui64v, "glGetQueryObjectui64vEXT", {"GL_EXT_disjoint_timer_query"});
    ResolveIfMissing(gl.GetQueryObjectuiv, "glGetQueryObjectuivEXT", {"GL_EXT_occlusion_query_boolean", "GL_EXT_disjoint_timer_query"});
    ResolveIfMissing(gl.QueryCounter, "glQueryCounterNV", {"GL_NV_timer_query"});
    ResolveIfMissing(gl.GetQueryObjectui64v, "glGetQueryObjectui64vNV", {"GL_NV_timer_query"});

    LoadExtensionEntryPoints();
}

// Runs after the other resolve steps, so it fills only what they left null. Each group sits behind
// its extension check, so a missing extension leaves its pointers as they were and callers can
// still test them for null.
void GLCallLayerGLES::LoadExtensionEntryPoints()
{
    if (HasGLExtension("GL_OES_texture_3D"))
    {
        ResolveExtensionIfMissing(gl.TexImage3D, "glTexImage3DOES");
        ResolveExtensionIfMissing(gl.TexSubImage3D, "glTexSubImage3DOES");
    }
    if (HasGLExtension("GL_OES_vertex_array_object"))
    {
        // There is no fallback for glIsVertexArray.
        ResolveExtensionIfMissing(gl.BindVertexArray, "glBindVertexArrayOES");
        ResolveExtensionIfMissing(gl.DeleteVertexArrays, "glDeleteVertexArraysOES");
        ResolveExtensionIfMissing(gl.GenVertexArrays, "glGenVertexArraysOES");
    }
    if (HasGLExtension("GL_EXT_disjoint_timer_query"))
        ResolveExtensionIfMissing(gl.GenQueries, "glGenQueriesEXT");
    // The NV name is tried only if the EXT extension is not reported, not when its lookup fails.
    if (HasGLExtension("GL_EXT_draw_buffers"))
        ResolveExtensionIfMissing(gl.DrawBuffers, "glDrawBuffersEXT");
    else if (HasGLExtension("GL_NV_draw_buffers"))
        ResolveExtensionIfMissing(gl.DrawBuffers, "glDrawBuffersNV");
    if (HasGLExtension("GL_NV_read_buffer"))
        ResolveExtensionIfMissing(gl.ReadBuffer, "glReadBufferNV");
    if (HasGLExtension("GL_NV_framebuffer_blit"))
        ResolveExtensionIfMissing(gl.BlitFramebuffer, "glBlitFramebufferNV");
    // The discard call takes the same target, count and attachment list as
    // glInvalidateFramebuffer, so it can stand behind that pointer.
    if (HasGLExtension("GL_EXT_discard_framebuffer"))
        ResolveExtensionIfMissing(gl.InvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (HasGLExtension("GL_EXT_map_buffer_range"))
    {
        ResolveExtensionIfMissing(gl.MapBufferRange, "glMapBufferRangeEXT");
        ResolveExtensionIfMissing(gl.FlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        ResolveExtensionIfMissing(gl.UnmapBuffer, "glUnmapBufferOES");
        // Reached with a null pointer only if the OES name could not be resolved.
        ResolveExtensionIfMissing(gl.UnmapBuffer, "glUnmapBufferEXT");
    }
    if (HasGLExtension("GL_OES_get_program_binary"))
    {
        ResolveExtensionIfMissing(gl.GetProgramBinary, "glGetProgramBinaryOES");
        ResolveExtensionIfMissing(gl.ProgramBinary, "glProgramBinaryOES");
    }
    // The exclusive branches take both fallback functions from one extension rather than mixing
    // the two.
    if (HasGLExtension("GL_OES_draw_elements_base_vertex"))
    {
        ResolveExtensionIfMissing(gl.DrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        ResolveExtensionIfMissing(gl.DrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (HasGLExtension("GL_EXT_draw_elements_base_vertex"))
    {
        ResolveExtensionIfMissing(gl.DrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        ResolveExtensionIfMissing(gl.DrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (HasGLExtension("GL_ARB_sparse_texture"))
        ResolveExtensionIfMissing(gl.TexPageCommitment, "glTexPageCommitmentARB");
    else if (HasGLExtension("GL_EXT_sparse_texture"))
        ResolveExtensionIfMissing(gl.TexPageCommitment, "glTexPageCommitmentEXT");
    if (HasGLExtension("GL_EXT_texture_storage"))
    {
        ResolveExtensionIfMissing(gl.TexStorage2D, "glTexStorage2DEXT");
        ResolveExtensionIfMissing(gl.TexStorage3D, "glTexStorage3DEXT");
    }
    if (HasGLExtension("GL_KHR_blend_equation_advanced"))
        ResolveExtensionIfMissing(gl.BlendBarrier, "glBlendBarrierKHR");
    else if (HasGLExtension("GL_NV_blend_equation_advanced"))
        ResolveExtensionIfMissing(gl.BlendBarrier, "glBlendBarrierNV");
}

// The no-extensions option makes every answer false, which shuts off the platform lookup but not
// names exported by the running image. Nothing is cached: each call asks GL again, and a context
// must be current.
bool GLCallLayerGLES::HasGLExtension(const char* name) const
{
    if (HasCommandLineOption("no-extensions") || name == nullptr || name[0] == '\0')
        return false;
    if (GetGraphicsCaps().gles.apiLevel == 1)
    {
        const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
        if (extensions == nullptr)
            return false;
        // Only the first occurrence counts, and it must be a whole name: an occurrence that ends
        // or begins a longer extension name is not this extension.
        const char* found = std::strstr(extensions, name);
        if (found == nullptr)
            return false;
        const char after = found[std::strlen(name)];
        // The start is tested first, so found[-1] is never read before the string. Looking for
        // GL_EXT_draw_buffers and finding GL_EXT_draw_buffers_indexed gives '_' as the following
        // character, hence false.
        const bool startsName = found == extensions || found[-1] == ' ';
        return startsName && (after == ' ' || after == '\0');
    }
    GLint count = 0;
    // The zero start value makes a failed query count as no extensions.
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, GLuint(i)));
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

// At level 1 this is the driver's own string, or an empty one for null. At other levels it is
// joined with a space before each name, as in " GL_A GL_B", so it starts with a space. The
// no-extensions option has no effect here.
std::string GLCallLayerGLES::GetGLExtensionsString() const
{
    if (GetGraphicsCaps().gles.apiLevel == 1)
    {
        const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
        return extensions != nullptr ? extensions : "";
    }
    std::string all;
    GLint count = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, GLuint(i)));
        all += ' ';
        if (extension != nullptr)
            all += extension;
    }
    return all;
}

// The kind must be 0 for vendor, 1 for renderer or 2 for version; it indexes the table unchecked.
// The string belongs to GL and must not be freed, and it may be null.
const char* GLCallLayerGLES::GetGLString(int32_t kind) const
{
    static constexpr GLenum kNames[3] = {GL_VENDOR, GL_RENDERER, GL_VERSION};
    return reinterpret_cast<const char*>(gl.GetString(kNames[kind]));
}

// Kind 0 hands the queued commands over without waiting, kind 1 blocks until the GPU has completed
// them, and other values do nothing.
void GLCallLayerGLES::SubmitGLCommands(int32_t kind) const
{
    if (kind == 0)
        gl.Flush();
    else if (kind == 1)
        gl.Finish();
}
