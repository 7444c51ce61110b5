#pragma once

#include "Tests/Classes/FakeEngine.h"
#include "Tests/Classes/HeadlessShellFixture.h"

// A headless shell with the fake engine.
class HeadlessShell : public HeadlessShellFixture
{
protected:
    void TearDown() override
    {
        StopShell();
        ResetFakeEngine();
        GetFakeEngineSettings() = FakeEngineSettings{};
    }
};
