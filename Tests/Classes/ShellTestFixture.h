#pragma once

#include "Classes/DisplayManager.h"
#include "Tests/Classes/FakeEngine.h"
#include "Classes/MirelAppController.h"
#include "Classes/MirelView.h"
#include "Classes/TouchTable.h"

#include "Platform/Host/HostApplication.h"

#include <gtest/gtest.h>

#include <string>

// A headless shell with the fake engine: the host layer started on EGL surfaceless, and a
// controller the test drives by hand (launch, activation, frames). Skips when this machine has no
// surfaceless EGL.
class HeadlessShell : public testing::Test
{
protected:
    void StartHost(const Mirel::Host::HostScript* script = nullptr)
    {
        FillSystemVersionFlags(kReportedSystemVersion);
        Mirel::Host::ApplicationOptions options;
        options.headless = true;
        options.script = script;
        std::string error;
        if (!Mirel::Host::StartApplicationHost(options, error))
            GTEST_SKIP() << "EGL surfaceless is unavailable: " << error;
        m_HostStarted = true;
    }

    // Launch and first activation, then the deferred engine start: the first frame is presented.
    void Launch()
    {
        StartHost(m_Script);
        if (!m_HostStarted)
            return;
        SetAppController(&controller);
        controller.DidFinishLaunching();
        controller.DidBecomeActive();
        Mirel::Host::DrainMainQueue();
    }

    void TearDown() override
    {
        if (m_HostStarted)
        {
            controller.releaseDisplays();
            SetAppController(nullptr);
            TouchTableReset();
            ResetShellStateForTesting();
            Mirel::Host::StopApplicationHost();
        }
        ResetFakeEngine();
        GetFakeEngineSettings() = FakeEngineSettings{};
    }

    Mirel::Host::Layer* ScreenLayer() { return controller.mirelView()->GetLayer(); }

    MirelAppController controller;
    const Mirel::Host::HostScript* m_Script = nullptr;
    bool m_HostStarted = false;
};
