// The smallest program of the player's headless shape: the platform's headless host, an OpenGL ES 3
// context, one screen renderbuffer of the headless screen's size, and frames that clear it and
// present it. It is the baseline the player's start-up time and resident memory are set against:
// what the driver, the host's libraries and the process cost before any of the engine runs.
//
// Usage: HeadlessFrames [frames] (300 when not given).
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostGLES.h"
#include "Platform/Host/HostGraphics.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Host = Mirel::Host;

int main(int argc, char** argv)
{
    long frames = 300;
    if (argc > 1)
    {
        char* end = nullptr;
        frames = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || frames < 1)
        {
            std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
            return 2;
        }
    }

    Host::ApplicationOptions options;
    options.headless = true;
    options.frameLimit = static_cast<uint64_t>(frames);
    std::string error;
    if (!Host::StartApplicationHost(options, error))
    {
        std::fprintf(stderr, "no headless host: %s\n", error.c_str());
        return 1;
    }
    Host::GLContext* context = Host::CreateGLContext(Host::kGLContextAPIES3, nullptr);
    if (context == nullptr || !Host::SetCurrentGLContext(context))
    {
        std::fprintf(stderr, "no OpenGL ES 3 context\n");
        Host::DestroyGLContext(context);
        Host::StopApplicationHost();
        return 1;
    }

    const Host::Screen* screen = Host::GetMainScreen();
    Host::Layer layer;
    layer.SetPixelSize(static_cast<uint32_t>(screen->bounds.width * screen->scale),
                       static_cast<uint32_t>(screen->bounds.height * screen->scale));
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    bool ok = Host::RenderbufferStorageFromDrawable(context, &layer);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, static_cast<GLsizei>(layer.PixelWidth()), static_cast<GLsizei>(layer.PixelHeight()));

    for (long frame = 0; ok && frame < frames; ++frame)
    {
        glClearColor(static_cast<float>(frame % 60) / 60.0f, 0.25f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ok = Host::PresentRenderbuffer(context, &layer, renderbuffer);
    }
    if (!ok)
        std::fprintf(stderr, "a frame failed\n");

    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    Host::SetCurrentGLContext(nullptr);
    Host::DestroyGLContext(context);
    Host::StopApplicationHost();
    return ok ? 0 : 1;
}
