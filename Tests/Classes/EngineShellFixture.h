#pragma once

#include "Classes/DisplayManager.h"
#include "Classes/MirelAppController.h"
#include "Classes/MirelView.h"
#include "Classes/TouchTable.h"

#include "Platform/Host/DeviceInfoTesting.h"
#include "Platform/Host/HostApplication.h"
#include "Runtime/Player/HostInterface.h"

#include <gtest/gtest.h>

#include <string>

// The shell over the real engine, headless: the host layer on EGL surfaceless, the player data
// the build made (MIREL_BUILD_DIR/Data, found as the bundle's Data/ folder), and a controller the
// test drives by hand. Each test starts the engine and takes it down again, the runtime staying
// up. Skips when this machine has no surfaceless EGL.
class EngineShell : public testing::Test
{
protected:
    void StartHost(const Mirel::Host::HostScript* script = nullptr)
    {
        FillSystemVersionFlags(kReportedSystemVersion);
        Mirel::Host::SetBundlePathForTesting(MIREL_BUILD_DIR);
        Mirel::Host::ApplicationOptions options;
        options.headless = true;
        options.script = script;
        std::string error;
        if (!Mirel::Host::StartApplicationHost(options, error))
            GTEST_SKIP() << "EGL surfaceless is unavailable: " << error;
        m_HostStarted = true;
    }

    // Launch and first activation, then the deferred engine start: graphics, the first scene and
    // the first frame.
    void Launch()
    {
        StartHost();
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
            HostShutdownEngineForTesting();
            SetAppController(nullptr);
            TouchTableReset();
            ResetShellStateForTesting();
            Mirel::Host::StopApplicationHost();
        }
        Mirel::Host::SetBundlePathForTesting(nullptr);
    }

    Mirel::Host::Layer* ScreenLayer() { return controller.mirelView()->GetLayer(); }

    MirelAppController controller;
    bool m_HostStarted = false;
};
