#pragma once

// A headless host with a current OpenGL ES 3 context for one benchmark run, gone with the object.
// When either cannot be had the run is skipped with the reason and Ready() is false.
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostGraphics.h"

#include <benchmark/benchmark.h>

#include <string>

class HeadlessGLContext
{
public:
    explicit HeadlessGLContext(benchmark::State& state)
    {
        Mirel::Host::ApplicationOptions options;
        options.headless = true;
        std::string error;
        m_HostStarted = Mirel::Host::StartApplicationHost(options, error);
        if (!m_HostStarted)
        {
            state.SkipWithError(("no headless host: " + error).c_str());
            return;
        }
        m_Context = Mirel::Host::CreateGLContext(Mirel::Host::kGLContextAPIES3, nullptr);
        if (m_Context == nullptr || !Mirel::Host::SetCurrentGLContext(m_Context))
            state.SkipWithError("no ES 3 context");
        else
            m_Ready = true;
    }
    ~HeadlessGLContext()
    {
        if (m_Context != nullptr)
        {
            Mirel::Host::SetCurrentGLContext(nullptr);
            Mirel::Host::DestroyGLContext(m_Context);
        }
        if (m_HostStarted)
            Mirel::Host::StopApplicationHost();
    }
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    bool Ready() const { return m_Ready; }

private:
    Mirel::Host::GLContext* m_Context = nullptr;
    bool m_HostStarted = false;
    bool m_Ready = false;
};
