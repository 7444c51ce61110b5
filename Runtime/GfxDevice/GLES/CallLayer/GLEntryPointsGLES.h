/*
 * Turns two macro lists of GL functions into a struct of typed function pointers, and supplies the
 * desktop function types and enum values that the ES headers leave out, so that desktop-only calls
 * compile against them. A row carries the member, its type and its lookup string together, which
 * keeps the struct and other expansions of the lists in step. GLCallLayerGLES holds the struct as
 * gl and loads it before capability detection runs; extension fallbacks then touch only pointers
 * that are still null. A pointer may stay null after loading, so callers of optional functions
 * must consult the capabilities first.
 */
#pragma once

// The table of GL entry points the OpenGL ES backend calls: one pointer per function, resolved by
// name when the call layer starts (GLCallLayerGLES::LoadGLEntryPoints), null when the running
// implementation has none. The backend calls GL only through this table, so a test can wrap any
// pointer (to count calls or answer fixed values) between loading and use.
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <cstddef>

// Desktop-core functions the ES headers do not declare.
using GLPatchParameterfvProc = void (*)(GLenum pname, const GLfloat* values);
using GLDrawBufferProc = void (*)(GLenum buffer);
using GLClearDepthProc = void (*)(double depth);
using GLClearBufferDataProc = void (*)(GLenum target, GLenum internalFormat, GLenum format, GLenum type,
                                       const void* data);
using GLClearBufferSubDataProc = void (*)(GLenum target, GLenum internalFormat, GLintptr offset, GLsizeiptr size,
                                          GLenum format, GLenum type, const void* data);

// Desktop-core and vendor values the ES headers lack or spell with a suffix only.
constexpr GLenum kGLMultisample = 0x809D;
// Desktop GL filters across cube face edges only while this capability is enabled. ES 3.0 and
// later filter that way without a switch, so there the value is unknown to glEnable, which records
// GL_INVALID_ENUM and changes nothing.
constexpr GLenum kGLTextureCubeMapSeamless = 0x884F;
// While this is enabled, GL combines colours with a logic operation and ignores blending, even if
// GL_BLEND is on. The table has no glLogicOp, so the operation stays at GL's initial GL_COPY
// unless something else changes it. Like the other capability values here, this is what GL
// receives, not an argument for GLCallLayerGLES::Enable: IsEnabled shifts a 64-bit mask by its
// argument, so capability codes must lie in 0 to 63.
constexpr GLenum kGLColorLogicOp = 0x0BF2;
// Smoothed lines deliver their edge coverage by scaling the fragment's alpha, so the effect shows
// only with a blend function that uses alpha. When rendering to a multisampled target with
// multisampling enabled, GL rasterises lines by samples and this switch has no influence.
constexpr GLenum kGLLineSmooth = 0x0B20;
// Works through alpha as line smoothing does, which makes edges shared by two polygons delicate.
// With ordinary alpha blending, two triangles that each cover half a pixel give 0.5, then 0.5 +
// 0.5 * 0.5 = 0.75, so the background shines through along the seam although the pixel is fully
// covered.
constexpr GLenum kGLPolygonSmooth = 0x0B41;
// Not interchangeable with GL_PRIMITIVE_RESTART_FIXED_INDEX of ES 3.0, which restarts at the
// largest value of the index type, 0xFFFF for the 16-bit indices that DrawElements uses. This
// desktop switch restarts at an index set by glPrimitiveRestartIndex, which the table does not
// hold; GL's initial value for it is 0, an ordinary vertex index.
constexpr GLenum kGLPrimitiveRestart = 0x8F9D;
// Replaces each fragment's alpha by 1 after alpha-to-coverage has used the original value, so
// coverage still follows the shader's alpha while blending sees an opaque fragment. It acts only
// when the target is multisampled.
constexpr GLenum kGLSampleAlphaToOne = 0x809F;
// On desktop GL a shader's gl_PointSize counts only while this is enabled; otherwise the fixed
// size from glPointSize applies, initially 1. ES has no switch and takes the shader's value. Since
// the table holds no glPointSize, the shader is the only source of other sizes here, which matters
// for topology code 5, points.
constexpr GLenum kGLProgramPointSize = 0x8642;
// A value to query, not a capability to enable: it tells whether the framebuffer has left and
// right buffers, and an integer query returns the boolean as 0 or 1. A context that does not know
// the name records GL_INVALID_ENUM and leaves the output variable untouched, so that variable
// needs a defined value beforehand.
constexpr GLenum kGLStereo = 0x0C33;
// The buffer target from which desktop indirect-count draws read their draw count. It is a GL
// value for glBindBuffer and must not be passed as the target argument of the layer's buffer
// methods: those take small codes that index m_Buffer, as GetBoundBuffer shows, and 0x80EE would
// reach far beyond the array.
constexpr GLenum kGLParameterBuffer = 0x80EE;
// While a buffer is bound to this target, desktop GL treats the result pointer of the
// glGetQueryObject functions as a byte offset into that buffer. A binding left behind would
// therefore make GetQueryObjectuiv or GetQueryObjectui64v write into the buffer instead of the
// caller's variable, so the target has to be back at 0 before results are read into memory.
constexpr GLenum kGLQueryBuffer = 0x9192;
// A sized internal format, unlike the capabilities and targets around it: one 16-bit alpha
// channel, sampled with red, green and blue as 0. Tightly packed 16-bit source data takes two
// bytes per texel, so a 256 x 256 level needs 131072 bytes. Desktop core profiles dropped the
// alpha-only formats, so a desktop context does not necessarily accept it.
constexpr GLenum kGLAlpha16 = 0x803E;
// A limit to read with an integer query. Whatever the implementation answers, the layer's cache
// has room for kMaxTransformFeedbackBases bindings, 4, so BindTransformFeedbackBase can track
// indices 0 to 3 only; using more means enlarging that array too.
constexpr GLenum kGLMaxTransformFeedbackBuffers = 0x8E70;
// Marks a translation that has no GL value; passed on to GL unchanged.
constexpr GLenum kGLUnsupported = 0xBEEFBEEF;

// Every pointer of the table, in loading order: member, function type, the core name it is looked
// up by. Entries resolved by their core name come first.
#define MIREL_GLES_CORE_ENTRY_POINTS(X) \
    X(ActiveTexture, PFNGLACTIVETEXTUREPROC, "glActiveTexture") \
    X(AttachShader, PFNGLATTACHSHADERPROC, "glAttachShader") \
    X(BindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC, "glBindAttribLocation") \
    X(BindBuffer, PFNGLBINDBUFFERPROC, "glBindBuffer") \
    X(BindFramebuffer, PFNGLBINDFRAMEBUFFERPROC, "glBindFramebuffer") \
    X(BindRenderbuffer, PFNGLBINDRENDERBUFFERPROC, "glBindRenderbuffer") \
    X(BindTexture, PFNGLBINDTEXTUREPROC, "glBindTexture") \
    X(BlendEquation, PFNGLBLENDEQUATIONPROC, "glBlendEquation") \
    X(BlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC, "glBlendEquationSeparate") \
    X(BlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC, "glBlendFuncSeparate") \
    X(BufferData, PFNGLBUFFERDATAPROC, "glBufferData") \
    X(BufferSubData, PFNGLBUFFERSUBDATAPROC, "glBufferSubData") \
    X(CheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC, "glCheckFramebufferStatus") \
    X(Clear, PFNGLCLEARPROC, "glClear") \
    X(ClearColor, PFNGLCLEARCOLORPROC, "glClearColor") \
    X(ClearDepthf, PFNGLCLEARDEPTHFPROC, "glClearDepthf") \
    X(ClearStencil, PFNGLCLEARSTENCILPROC, "glClearStencil") \
    X(ColorMask, PFNGLCOLORMASKPROC, "glColorMask") \
    X(CompileShader, PFNGLCOMPILESHADERPROC, "glCompileShader") \
    X(CompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC, "glCompressedTexImage2D") \
    X(CompressedTexSubImage2D, PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, "glCompressedTexSubImage2D") \
    X(CopyTexImage2D, PFNGLCOPYTEXIMAGE2DPROC, "glCopyTexImage2D") \
    X(CopyTexSubImage2D, PFNGLCOPYTEXSUBIMAGE2DPROC, "glCopyTexSubImage2D") \
    X(CreateProgram, PFNGLCREATEPROGRAMPROC, "glCreateProgram") \
    X(CreateShader, PFNGLCREATESHADERPROC, "glCreateShader") \
    X(CullFace, PFNGLCULLFACEPROC, "glCullFace") \
    X(DeleteBuffers, PFNGLDELETEBUFFERSPROC, "glDeleteBuffers") \
    X(DeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC, "glDeleteFramebuffers") \
    X(DeleteProgram, PFNGLDELETEPROGRAMPROC, "glDeleteProgram") \
    X(DeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC, "glDeleteRenderbuffers") \
    X(DeleteShader, PFNGLDELETESHADERPROC, "glDeleteShader") \
    X(DeleteTextures, PFNGLDELETETEXTURESPROC, "glDeleteTextures") \
    X(DepthFunc, PFNGLDEPTHFUNCPROC, "glDepthFunc") \
    X(DepthMask, PFNGLDEPTHMASKPROC, "glDepthMask") \
    X(Disable, PFNGLDISABLEPROC, "glDisable") \
    X(DisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC, "glDisableVertexAttribArray") \
    X(DrawArrays, PFNGLDRAWARRAYSPROC, "glDrawArrays") \
    X(DrawElements, PFNGLDRAWELEMENTSPROC, "glDrawElements") \
    X(IsEnabled, PFNGLISENABLEDPROC, "glIsEnabled") \
    X(IsTexture, PFNGLISTEXTUREPROC, "glIsTexture") \
    X(Enable, PFNGLENABLEPROC, "glEnable") \
    X(EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC, "glEnableVertexAttribArray") \
    X(Finish, PFNGLFINISHPROC, "glFinish") \
    X(Flush, PFNGLFLUSHPROC, "glFlush") \
    X(FramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC, "glFramebufferRenderbuffer") \
    X(FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC, "glFramebufferTexture2D") \
    X(FrontFace, PFNGLFRONTFACEPROC, "glFrontFace") \
    X(GenBuffers, PFNGLGENBUFFERSPROC, "glGenBuffers") \
    X(GenerateMipmap, PFNGLGENERATEMIPMAPPROC, "glGenerateMipmap") \
    X(GenFramebuffers, PFNGLGENFRAMEBUFFERSPROC, "glGenFramebuffers") \
    X(GenRenderbuffers, PFNGLGENRENDERBUFFERSPROC, "glGenRenderbuffers") \
    X(GenTextures, PFNGLGENTEXTURESPROC, "glGenTextures") \
    X(GetActiveAttrib, PFNGLGETACTIVEATTRIBPROC, "glGetActiveAttrib") \
    X(GetActiveUniform, PFNGLGETACTIVEUNIFORMPROC, "glGetActiveUniform") \
    X(GetAttribLocation, PFNGLGETATTRIBLOCATIONPROC, "glGetAttribLocation") \
    X(GetError, PFNGLGETERRORPROC, "glGetError") \
    X(GetFramebufferAttachmentParameteriv, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, "glGetFramebufferAttachmentParameteriv") \
    X(GetIntegerv, PFNGLGETINTEGERVPROC, "glGetIntegerv") \
    X(GetProgramiv, PFNGLGETPROGRAMIVPROC, "glGetProgramiv") \
    X(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC, "glGetProgramInfoLog") \
    X(ValidateProgram, PFNGLVALIDATEPROGRAMPROC, "glValidateProgram") \
    X(GetShaderiv, PFNGLGETSHADERIVPROC, "glGetShaderiv") \
    X(GetShaderSource, PFNGLGETSHADERSOURCEPROC, "glGetShaderSource") \
    X(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC, "glGetShaderInfoLog") \
    X(GetShaderPrecisionFormat, PFNGLGETSHADERPRECISIONFORMATPROC, "glGetShaderPrecisionFormat") \
    X(GetString, PFNGLGETSTRINGPROC, "glGetString") \
    X(GetTexParameteriv, PFNGLGETTEXPARAMETERIVPROC, "glGetTexParameteriv") \
    X(GetUniformiv, PFNGLGETUNIFORMIVPROC, "glGetUniformiv") \
    X(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC, "glGetUniformLocation") \
    X(GetVertexAttribfv, PFNGLGETVERTEXATTRIBFVPROC, "glGetVertexAttribfv") \
    X(GetVertexAttribiv, PFNGLGETVERTEXATTRIBIVPROC, "glGetVertexAttribiv") \
    X(GetVertexAttribPointerv, PFNGLGETVERTEXATTRIBPOINTERVPROC, "glGetVertexAttribPointerv") \
    X(LinkProgram, PFNGLLINKPROGRAMPROC, "glLinkProgram") \
    X(PixelStorei, PFNGLPIXELSTOREIPROC, "glPixelStorei") \
    X(PolygonOffset, PFNGLPOLYGONOFFSETPROC, "glPolygonOffset") \
    X(ReadPixels, PFNGLREADPIXELSPROC, "glReadPixels") \
    X(RenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC, "glRenderbufferStorage") \
    X(Scissor, PFNGLSCISSORPROC, "glScissor") \
    X(ShaderSource, PFNGLSHADERSOURCEPROC, "glShaderSource") \
    X(StencilFunc, PFNGLSTENCILFUNCPROC, "glStencilFunc") \
    X(StencilFuncSeparate, PFNGLSTENCILFUNCSEPARATEPROC, "glStencilFuncSeparate") \
    X(StencilMask, PFNGLSTENCILMASKPROC, "glStencilMask") \
    X(StencilOp, PFNGLSTENCILOPPROC, "glStencilOp") \
    X(StencilOpSeparate, PFNGLSTENCILOPSEPARATEPROC, "glStencilOpSeparate") \
    X(TexImage2D, PFNGLTEXIMAGE2DPROC, "glTexImage2D") \
    X(TexParameterf, PFNGLTEXPARAMETERFPROC, "glTexParameterf") \
    X(TexParameteri, PFNGLTEXPARAMETERIPROC, "glTexParameteri") \
    X(TexParameteriv, PFNGLTEXPARAMETERIVPROC, "glTexParameteriv") \
    X(TexSubImage2D, PFNGLTEXSUBIMAGE2DPROC, "glTexSubImage2D") \
    X(Uniform1fv, PFNGLUNIFORM1FVPROC, "glUniform1fv") \
    X(Uniform1i, PFNGLUNIFORM1IPROC, "glUniform1i") \
    X(Uniform1iv, PFNGLUNIFORM1IVPROC, "glUniform1iv") \
    X(Uniform2fv, PFNGLUNIFORM2FVPROC, "glUniform2fv") \
    X(Uniform2iv, PFNGLUNIFORM2IVPROC, "glUniform2iv") \
    X(Uniform3fv, PFNGLUNIFORM3FVPROC, "glUniform3fv") \
    X(Uniform3iv, PFNGLUNIFORM3IVPROC, "glUniform3iv") \
    X(Uniform4fv, PFNGLUNIFORM4FVPROC, "glUniform4fv") \
    X(Uniform4iv, PFNGLUNIFORM4IVPROC, "glUniform4iv") \
    X(UniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC, "glUniformMatrix3fv") \
    X(UniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC, "glUniformMatrix4fv") \
    X(UseProgram, PFNGLUSEPROGRAMPROC, "glUseProgram") \
    X(VertexAttrib4f, PFNGLVERTEXATTRIB4FPROC, "glVertexAttrib4f") \
    X(VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC, "glVertexAttribPointer") \
    X(Viewport, PFNGLVIEWPORTPROC, "glViewport") \
    X(GenQueries, PFNGLGENQUERIESPROC, "glGenQueries") \
    X(DeleteQueries, PFNGLDELETEQUERIESPROC, "glDeleteQueries") \
    X(BeginQuery, PFNGLBEGINQUERYPROC, "glBeginQuery") \
    X(EndQuery, PFNGLENDQUERYPROC, "glEndQuery") \
    X(GetQueryObjectuiv, PFNGLGETQUERYOBJECTUIVPROC, "glGetQueryObjectuiv") \
    X(BindVertexArray, PFNGLBINDVERTEXARRAYPROC, "glBindVertexArray") \
    X(IsVertexArray, PFNGLISVERTEXARRAYPROC, "glIsVertexArray") \
    X(DeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC, "glDeleteVertexArrays") \
    X(GenVertexArrays, PFNGLGENVERTEXARRAYSPROC, "glGenVertexArrays") \
    X(BeginTransformFeedback, PFNGLBEGINTRANSFORMFEEDBACKPROC, "glBeginTransformFeedback") \
    X(EndTransformFeedback, PFNGLENDTRANSFORMFEEDBACKPROC, "glEndTransformFeedback") \
    X(TransformFeedbackVaryings, PFNGLTRANSFORMFEEDBACKVARYINGSPROC, "glTransformFeedbackVaryings") \
    X(BindTransformFeedback, PFNGLBINDTRANSFORMFEEDBACKPROC, "glBindTransformFeedback") \
    X(DeleteTransformFeedbacks, PFNGLDELETETRANSFORMFEEDBACKSPROC, "glDeleteTransformFeedbacks") \
    X(GenTransformFeedbacks, PFNGLGENTRANSFORMFEEDBACKSPROC, "glGenTransformFeedbacks") \
    X(TexImage3D, PFNGLTEXIMAGE3DPROC, "glTexImage3D") \
    X(TexSubImage3D, PFNGLTEXSUBIMAGE3DPROC, "glTexSubImage3D") \
    X(TexStorage2D, PFNGLTEXSTORAGE2DPROC, "glTexStorage2D") \
    X(TexStorage3D, PFNGLTEXSTORAGE3DPROC, "glTexStorage3D") \
    X(BlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC, "glBlitFramebuffer") \
    X(RenderbufferStorageMultisample, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, "glRenderbufferStorageMultisample") \
    X(GetStringi, PFNGLGETSTRINGIPROC, "glGetStringi") \
    X(GetIntegeri_v, PFNGLGETINTEGERI_VPROC, "glGetIntegeri_v") \
    X(MapBufferRange, PFNGLMAPBUFFERRANGEPROC, "glMapBufferRange") \
    X(UnmapBuffer, PFNGLUNMAPBUFFERPROC, "glUnmapBuffer") \
    X(FlushMappedBufferRange, PFNGLFLUSHMAPPEDBUFFERRANGEPROC, "glFlushMappedBufferRange") \
    X(InvalidateFramebuffer, PFNGLINVALIDATEFRAMEBUFFERPROC, "glInvalidateFramebuffer") \
    X(DrawArraysInstanced, PFNGLDRAWARRAYSINSTANCEDPROC, "glDrawArraysInstanced") \
    X(DrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC, "glDrawElementsInstanced") \
    X(CopyBufferSubData, PFNGLCOPYBUFFERSUBDATAPROC, "glCopyBufferSubData") \
    X(DrawBuffers, PFNGLDRAWBUFFERSPROC, "glDrawBuffers") \
    X(ReadBuffer, PFNGLREADBUFFERPROC, "glReadBuffer") \
    X(BindBufferBase, PFNGLBINDBUFFERBASEPROC, "glBindBufferBase") \
    X(GetActiveUniformsiv, PFNGLGETACTIVEUNIFORMSIVPROC, "glGetActiveUniformsiv") \
    X(GetUniformBlockIndex, PFNGLGETUNIFORMBLOCKINDEXPROC, "glGetUniformBlockIndex") \
    X(GetActiveUniformBlockiv, PFNGLGETACTIVEUNIFORMBLOCKIVPROC, "glGetActiveUniformBlockiv") \
    X(GetActiveUniformBlockName, PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC, "glGetActiveUniformBlockName") \
    X(UniformBlockBinding, PFNGLUNIFORMBLOCKBINDINGPROC, "glUniformBlockBinding") \
    X(VertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC, "glVertexAttribIPointer") \
    X(GetProgramBinary, PFNGLGETPROGRAMBINARYPROC, "glGetProgramBinary") \
    X(ProgramBinary, PFNGLPROGRAMBINARYPROC, "glProgramBinary") \
    X(ProgramParameteri, PFNGLPROGRAMPARAMETERIPROC, "glProgramParameteri") \
    X(GenSamplers, PFNGLGENSAMPLERSPROC, "glGenSamplers") \
    X(DeleteSamplers, PFNGLDELETESAMPLERSPROC, "glDeleteSamplers") \
    X(BindSampler, PFNGLBINDSAMPLERPROC, "glBindSampler") \
    X(SamplerParameteri, PFNGLSAMPLERPARAMETERIPROC, "glSamplerParameteri") \
    X(GetInternalformativ, PFNGLGETINTERNALFORMATIVPROC, "glGetInternalformativ") \
    X(FenceSync, PFNGLFENCESYNCPROC, "glFenceSync") \
    X(ClientWaitSync, PFNGLCLIENTWAITSYNCPROC, "glClientWaitSync") \
    X(DeleteSync, PFNGLDELETESYNCPROC, "glDeleteSync") \
    X(ProgramUniform1fv, PFNGLPROGRAMUNIFORM1FVPROC, "glProgramUniform1fv") \
    X(ProgramUniform1iv, PFNGLPROGRAMUNIFORM1IVPROC, "glProgramUniform1iv") \
    X(ProgramUniform2fv, PFNGLPROGRAMUNIFORM2FVPROC, "glProgramUniform2fv") \
    X(ProgramUniform2iv, PFNGLPROGRAMUNIFORM2IVPROC, "glProgramUniform2iv") \
    X(ProgramUniform3fv, PFNGLPROGRAMUNIFORM3FVPROC, "glProgramUniform3fv") \
    X(ProgramUniform3iv, PFNGLPROGRAMUNIFORM3IVPROC, "glProgramUniform3iv") \
    X(ProgramUniform4fv, PFNGLPROGRAMUNIFORM4FVPROC, "glProgramUniform4fv") \
    X(ProgramUniform4iv, PFNGLPROGRAMUNIFORM4IVPROC, "glProgramUniform4iv") \
    X(ProgramUniformMatrix2fv, PFNGLPROGRAMUNIFORMMATRIX2FVPROC, "glProgramUniformMatrix2fv") \
    X(ProgramUniformMatrix3fv, PFNGLPROGRAMUNIFORMMATRIX3FVPROC, "glProgramUniformMatrix3fv") \
    X(ProgramUniformMatrix4fv, PFNGLPROGRAMUNIFORMMATRIX4FVPROC, "glProgramUniformMatrix4fv") \
    X(ProgramUniformMatrix2x3fv, PFNGLPROGRAMUNIFORMMATRIX2X3FVPROC, "glProgramUniformMatrix2x3fv") \
    X(ProgramUniformMatrix3x2fv, PFNGLPROGRAMUNIFORMMATRIX3X2FVPROC, "glProgramUniformMatrix3x2fv") \
    X(ProgramUniformMatrix2x4fv, PFNGLPROGRAMUNIFORMMATRIX2X4FVPROC, "glProgramUniformMatrix2x4fv") \
    X(ProgramUniformMatrix4x2fv, PFNGLPROGRAMUNIFORMMATRIX4X2FVPROC, "glProgramUniformMatrix4x2fv") \
    X(ProgramUniformMatrix3x4fv, PFNGLPROGRAMUNIFORMMATRIX3X4FVPROC, "glProgramUniformMatrix3x4fv") \
    X(ProgramUniformMatrix4x3fv, PFNGLPROGRAMUNIFORMMATRIX4X3FVPROC, "glProgramUniformMatrix4x3fv") \
    X(ProgramUniform1uiv, PFNGLPROGRAMUNIFORM1UIVPROC, "glProgramUniform1uiv") \
    X(ProgramUniform2uiv, PFNGLPROGRAMUNIFORM2UIVPROC, "glProgramUniform2uiv") \
    X(ProgramUniform3uiv, PFNGLPROGRAMUNIFORM3UIVPROC, "glProgramUniform3uiv") \
    X(ProgramUniform4uiv, PFNGLPROGRAMUNIFORM4UIVPROC, "glProgramUniform4uiv") \
    X(BindImageTexture, PFNGLBINDIMAGETEXTUREPROC, "glBindImageTexture") \
    X(DispatchCompute, PFNGLDISPATCHCOMPUTEPROC, "glDispatchCompute") \
    X(GetProgramInterfaceiv, PFNGLGETPROGRAMINTERFACEIVPROC, "glGetProgramInterfaceiv") \
    X(GetProgramResourceName, PFNGLGETPROGRAMRESOURCENAMEPROC, "glGetProgramResourceName") \
    X(GetProgramResourceiv, PFNGLGETPROGRAMRESOURCEIVPROC, "glGetProgramResourceiv") \
    X(DrawArraysIndirect, PFNGLDRAWARRAYSINDIRECTPROC, "glDrawArraysIndirect") \
    X(MemoryBarrier, PFNGLMEMORYBARRIERPROC, "glMemoryBarrier") \
    X(TexStorage2DMultisample, PFNGLTEXSTORAGE2DMULTISAMPLEPROC, "glTexStorage2DMultisample") \
    X(PatchParameteri, PFNGLPATCHPARAMETERIPROC, "glPatchParameteri") \
    X(PatchParameterfv, GLPatchParameterfvProc, "glPatchParameterfv") \
    X(QueryCounter, PFNGLQUERYCOUNTEREXTPROC, "glQueryCounter") \
    X(GetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VEXTPROC, "glGetQueryObjectui64v") \
    X(DrawBuffer, GLDrawBufferProc, "glDrawBuffer") \
    X(PolygonMode, PFNGLPOLYGONMODENVPROC, "glPolygonMode") \
    X(ClearDepth, GLClearDepthProc, "glClearDepth") \
    X(DrawElementsBaseVertex, PFNGLDRAWELEMENTSBASEVERTEXPROC, "glDrawElementsBaseVertex") \
    X(DrawElementsInstancedBaseVertex, PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC, "glDrawElementsInstancedBaseVertex") \
    X(ClearBufferData, GLClearBufferDataProc, "glClearBufferData") \
    X(ClearBufferSubData, GLClearBufferSubDataProc, "glClearBufferSubData") \

// Entries without a core load, filled by the fallback steps only.
#define MIREL_GLES_FALLBACK_ENTRY_POINTS(X) \
    X(BufferStorage, PFNGLBUFFERSTORAGEEXTPROC, "glBufferStorage") \
    X(FramebufferTexture2DMultisampleEXT, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC, "glFramebufferTexture2DMultisampleEXT") \
    X(ResolveMultisampleFramebufferAPPLE, PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC, "glResolveMultisampleFramebufferAPPLE") \
    X(DebugMessageControl, PFNGLDEBUGMESSAGECONTROLPROC, "glDebugMessageControl") \
    X(DebugMessageCallback, PFNGLDEBUGMESSAGECALLBACKPROC, "glDebugMessageCallback") \
    X(DebugMessageInsert, PFNGLDEBUGMESSAGEINSERTPROC, "glDebugMessageInsert") \
    X(ObjectLabel, PFNGLOBJECTLABELPROC, "glObjectLabel") \
    X(GetObjectLabel, PFNGLGETOBJECTLABELPROC, "glGetObjectLabel") \
    X(PushDebugGroup, PFNGLPUSHDEBUGGROUPPROC, "glPushDebugGroup") \
    X(PopDebugGroup, PFNGLPOPDEBUGGROUPPROC, "glPopDebugGroup") \
    X(PushGroupMarkerEXT, PFNGLPUSHGROUPMARKEREXTPROC, "glPushGroupMarkerEXT") \
    X(PopGroupMarkerEXT, PFNGLPOPGROUPMARKEREXTPROC, "glPopGroupMarkerEXT") \
    X(LabelObjectEXT, PFNGLLABELOBJECTEXTPROC, "glLabelObjectEXT") \
    X(GetObjectLabelEXT, PFNGLGETOBJECTLABELEXTPROC, "glGetObjectLabelEXT") \
    X(TexPageCommitment, PFNGLTEXPAGECOMMITMENTEXTPROC, "glTexPageCommitmentARB") \
    X(BlendBarrier, PFNGLBLENDBARRIERPROC, "glBlendBarrierKHR")

// Expands both lists with the same X, core rows first, so ActiveTexture is the first entry and
// BlendBarrier the last. Only white space separates the rows, so X has to bring its own semicolon
// or comma. X must accept the three arguments member, type and lookup string even if it needs
// fewer. A function belongs in exactly one list: a member named in both would be declared twice
// and the struct would not compile. Code that must treat core and fallback entries differently has
// to expand the separate lists instead.
#define MIREL_GLES_ENTRY_POINTS(X) MIREL_GLES_CORE_ENTRY_POINTS(X) MIREL_GLES_FALLBACK_ENTRY_POINTS(X)

// The variants of one function (core, OES, EXT, IMG, APPLE, NV) share the core name's pointer;
// glDiscardFramebufferEXT shares the glInvalidateFramebuffer one (both take target, count, list).
struct GLEntryPointsGLES
{
// Turns a row into one member; the first becomes PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
// and the lookup string is dropped, as it matters only to code that resolves names. The null
// initialiser is essential: the fallback steps recognise an unresolved function by its null
// pointer, so an indeterminate value would be taken for a loaded entry and later called.
#define MIREL_GLES_DECLARE_ENTRY(member, type, name) type member = nullptr;
    // Members follow the order of the lists, and the struct must contain nothing but these
    // pointers. kGLEntryPointCount divides the struct's size by the size of one pointer: three
    // entries of 8 bytes would give 24 / 8 = 3, but an added bool would be padded to 8 bytes and
    // counted as a fourth function. The division also relies on function pointers being as large
    // as void*. Other data about the entry points therefore belongs in GLCallLayerGLES, beside gl.
    MIREL_GLES_ENTRY_POINTS(MIREL_GLES_DECLARE_ENTRY)
#undef MIREL_GLES_DECLARE_ENTRY
};

// How many pointers the table holds.
constexpr size_t kGLEntryPointCount = sizeof(GLEntryPointsGLES) / sizeof(void*);
