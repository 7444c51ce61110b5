// Framebuffer objects of the call layer: creation, the completeness check and its report,
// deletion, draw buffers, blits and resolves.
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <algorithm>
#include <string>

namespace
{
// Wraps framebuffer object calls so that binds go through BindFramebuffer and the two slots of
// m_Framebuffer keep matching what GL has bound. The completeness check and the blit borrow those
// bindings: they note the current names, bind what they need, then bind the noted names again. A
// blit picks its filter and its number of passes from the source's sample count and the two
// rectangle sizes, and a resolve is a blit with equal rectangles. Deletion moves bindings off the
// framebuffer before its name is given back to GL.
constexpr GLenum kGLScaledResolveNicest = 0x90BB;

const char* FramebufferStatusName(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return "INCOMPLETE_DIMENSIONS";
    case 0x8CDA: return "INCOMPLETE_FORMATS";
    case 0x8CDB: return "INCOMPLETE_DRAW_BUFFER";
    case 0x8CDC: return "INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    default: return "unknown error";
    }
}

const char* AttachmentTypeName(GLint type)
{
    if (type == GL_RENDERBUFFER)
        return "GL_RENDERBUFFER";
    if (type == GL_TEXTURE)
        return "GL_TEXTURE";
    // Any other type value also prints as GL_NONE, so the report shows that text for a named
    // attachment of an unlisted type.
    return "GL_NONE";
}

// The format must take a string and then an integer, in that order, because it arrives as a plain
// pointer and is handed straight to snprintf. Output beyond 127 characters is cut, not overrun.
void AppendLine(std::string& text, const char* format, const char* first, GLint second)
{
    char line[128];
    std::snprintf(line, sizeof(line), format, first, second);
    text += line;
}
} // namespace

GLuint GLCallLayerGLES::CreateFramebuffer()
{
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    return framebuffer;
}

// GL reports completeness only for a bound framebuffer, so the one to check is bound to slot 0 for
// the duration. With report false a failure is visible only in the return value.
bool GLCallLayerGLES::CheckFramebufferComplete(GLuint framebuffer, bool report)
{
    const GLuint remembered = m_Framebuffer[0];
    BindFramebuffer(0, framebuffer);
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    const bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (!complete && report)
    {
        char heading[160];
        std::snprintf(heading, sizeof(heading), "OPENGL ERROR, framebuffer fail: %s\nDetailed description:\n",
                      FramebufferStatusName(status));
        std::string text = heading;
        // The attachments of the framebuffer checked, read while it is still bound.
        const auto query = [this](GLenum attachment, GLint& type, GLint& name) {
            type = GL_NONE;
            name = 0;
            gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                                   &type);
            if (type != GL_NONE)
                gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                                       GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        };
        GLint type = 0;
        GLint name = 0;
        // Stays within the colour attachments the device offers, with at most 8 looked at: a
        // maxMRTs of 4 queries attachments 0 to 3.
        const int32_t colors = std::min(GetGraphicsCaps().maxMRTs, 8);
        for (int32_t i = 0; i < colors; ++i)
        {
            query(GLenum(GL_COLOR_ATTACHMENT0 + i), type, name);
            if (name == 0)
                continue;
            char line[128];
            std::snprintf(line, sizeof(line), "GL_COLOR_ATTACHMENT%d Type:%s Value:%d\n", int(i),
                          AttachmentTypeName(type), int(name));
            text += line;
        }
        query(GL_DEPTH_ATTACHMENT, type, name);
        if (name != 0)
            AppendLine(text, "GL_DEPTH_ATTACHMENT Type:%s Value:%d\n", AttachmentTypeName(type), name);
        query(GL_STENCIL_ATTACHMENT, type, name);
        if (name != 0)
            AppendLine(text, "GL_STENCIL_ATTACHMENT Type:%s Value:%d\n", AttachmentTypeName(type), name);
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogError, 0, 0, 0);
    }
    BindFramebuffer(0, remembered);
    return complete;
}

// Takes the name by reference and leaves kGLUnsetName in it, so a second call with the same
// variable returns at once.
void GLCallLayerGLES::DeleteFramebuffer(GLuint& framebuffer, GLuint replacement)
{
    if (framebuffer == 0 || framebuffer == kGLUnsetName)
        return;
    // A framebuffer cannot stand in for itself: deleting 7 with replacement 7 rebinds 0 instead.
    const GLuint rebound = replacement == framebuffer ? 0 : replacement;
    // Must come before the delete. GL drops a deleted framebuffer's binding by itself, which would
    // leave the old name in m_Framebuffer; if GL then reused that name, BindFramebuffer would take
    // it as already bound and skip the call.
    for (int32_t slot = 0; slot < 2; ++slot)
        if (m_Framebuffer[slot] == framebuffer)
            BindFramebuffer(slot, rebound);
    gl.DeleteFramebuffers(1, &framebuffer);
    framebuffer = kGLUnsetName;
}

void GLCallLayerGLES::SetDrawBuffers(int32_t count, const GLenum* buffers)
{
    // OpenGL ES has no glDrawBuffer, so the single-buffer call is kept for desktop. That path
    // reads buffers[0] even for a count of 0, so the array needs at least one entry.
    if (count > 1 || !GetGLESCaps().isDesktop)
        gl.DrawBuffers(count, buffers);
    else
        gl.DrawBuffer(buffers[0]);
}

void GLCallLayerGLES::BlitFramebuffer(GLuint source, int32_t readKind, GLuint destination, GLuint intermediate,
                                      const BlitRect& sourceRect, const BlitRect& destinationRect, int32_t maskKind)
{
    const GLESCapabilities& gles = GetGLESCaps();
    const GLuint rememberedDraw = m_Framebuffer[0];
    const GLuint rememberedRead = m_Framebuffer[1];
    // GL_SAMPLES describes the framebuffer bound for drawing, which is why the source goes to slot
    // 0 before the query.
    BindFramebuffer(0, source);
    GLint samples = 0;
    gl.GetIntegerv(GL_SAMPLES, &samples);
    if (gles.amdDirectStateAccessLevel)
    {
        BindFramebuffer(1, rememberedRead);
        BindFramebuffer(0, rememberedDraw);
    }
    const bool sameSize = sourceRect.width == destinationRect.width && sourceRect.height == destinationRect.height;
    const bool multisampled = samples > 1;
    // Equal sizes copy texel for texel, so nearest is enough. A 4-sample 1920x1080 source going to
    // 960x540 gets the scaled resolve filter instead, which is used only if hasBlitScaled lets the
    // single blit below run.
    GLenum filter = sameSize ? GL_NEAREST : GL_LINEAR;
    if (multisampled && !sameSize)
        filter = kGLScaledResolveNicest;
    const GLbitfield mask = GetGLBlitMask(maskKind);

    const GLint rememberedReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(1, source);
    // A readKind of 1 leaves the read buffer alone, here and when restoring. For source 0 the kind
    // is replaced by 2, since the default framebuffer has no colour attachments to name.
    if (readKind != 1)
        gl.ReadBuffer(GetGLReadDrawBuffer(source == 0 ? 2 : readKind));

    const auto blit = [this, mask](const BlitRect& from, const BlitRect& to, GLenum blitFilter) {
        // GL wants corner coordinates, not sizes: x 10, y 20, width 100, height 50 becomes 10, 20,
        // 110, 70.
        gl.BlitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, to.x, to.y, to.x + to.width,
                           to.y + to.height, mask, blitFilter);
    };
    if (sameSize || !multisampled || gles.hasBlitScaled)
    {
        BindFramebuffer(0, destination);
        blit(sourceRect, destinationRect, filter);
    }
    else
    {
        // Without scaled resolves GL cannot resolve and resize in one blit. The first pass
        // resolves at the source's size into the intermediate, the second stretches that
        // single-sampled copy. The intermediate must therefore cover sourceRect at the same
        // coordinates.
        BindFramebuffer(0, intermediate);
        blit(sourceRect, sourceRect, GL_NEAREST);
        BindFramebuffer(1, intermediate);
        BindFramebuffer(0, destination);
        blit(sourceRect, destinationRect, GL_LINEAR);
    }

    BindFramebuffer(1, rememberedRead);
    if (readKind != 1)
        gl.ReadBuffer(GLenum(rememberedReadBuffer));
    BindFramebuffer(0, rememberedDraw);
}

void GLCallLayerGLES::ResolveFramebuffer(GLuint source, int32_t readKind, GLuint destination, int32_t width,
                                         int32_t height, int32_t maskKind)
{
    if (!GetGLESCaps().hasFramebufferBlit)
        return;
    const BlitRect whole = {0, 0, width, height};
    // Passing the same rectangle twice makes sameSize true, so the single-blit path runs and the 0
    // given as intermediate is not used.
    BlitFramebuffer(source, readKind, destination, 0, whole, whole, maskKind);
}
