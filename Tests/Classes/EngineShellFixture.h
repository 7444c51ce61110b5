#pragma once

#include "Tests/Classes/HeadlessShellFixture.h"

#include "Platform/Host/Device/DeviceInfoTesting.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

// The shell over the real engine, headless, on the player data the build made (MIREL_BUILD_DIR/Data,
// found as the bundle's Data/ folder). Each test starts the engine and takes it down again, the
// runtime staying up.
class EngineShell : public HeadlessShellFixture
{
protected:
    void SetUp() override { Mirel::Host::SetBundlePathForTesting(MIREL_BUILD_DIR); }

    void TearDown() override
    {
        StopShell();
        Mirel::Host::SetBundlePathForTesting(nullptr);
    }

    void ShutDownEngine() override { HostShutdownEngineForTesting(); }
};
