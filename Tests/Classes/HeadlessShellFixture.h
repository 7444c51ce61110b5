#pragma once

#include "Classes/DisplayManager.h"
#include "Classes/MirelAppController.h"
#include "Classes/MirelView.h"
#include "Classes/ShellReport.h"

#include "Platform/Host/HostApplication.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

#include <gtest/gtest.h>

#include <string>

// A headless shell: the host layer started on EGL surfaceless (the test skips without it) and a
// controller the test drives by hand (launch, activation, frames). The engine behind it is the
// derived fixture's.
class HeadlessShellFixture : public testing::Test
{
protected:
    void StartHost(const Mirel::Host::HostScript* script = nullptr)
    {
        FillSystemVersionFlags(kReportedSystemVersion);
        // As the player's entry does once the runtime is up.
        SetShellReportHandler(&HostReport);
        Mirel::Host::ApplicationOptions options;
        options.headless = true;
        options.script = script;
        options.readBackFrames = m_ReadBackFrames;
        std::string error;
        if (!Mirel::Host::StartApplicationHost(options, error))
            GTEST_SKIP() << "EGL surfaceless is unavailable: " << error;
        m_HostStarted = true;
    }

    // Launch and first activation, then the deferred engine start and the first frame.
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

    // Takes the shell down after its displays; the engine goes between the two.
    void StopShell()
    {
        if (!m_HostStarted)
            return;
        controller.releaseDisplays();
        ShutDownEngine();
        SetAppController(nullptr);
        ResetShellStateForTesting();
        Mirel::Host::StopApplicationHost();
    }

    virtual void ShutDownEngine() {}

    Mirel::Host::Layer* ScreenLayer() { return controller.mirelView()->GetLayer(); }

    MirelAppController controller;
    const Mirel::Host::HostScript* m_Script = nullptr;
    // Set before the launch by a test that reads the presented pixels.
    bool m_ReadBackFrames = false;
    bool m_HostStarted = false;
};
