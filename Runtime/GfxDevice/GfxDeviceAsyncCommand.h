#pragma once

#include "Runtime/Core/Threads/ThreadSharedObject.h"

// The record an asynchronous device command runs on (GfxDevice::ExecuteAsync): shared between the
// thread that prepared it and the one that executes it, and released through
// GfxDevice::ReleaseAsyncCommandArgs once the command is done.
struct GfxDeviceAsyncCommand
{
    class Arg : public ThreadSharedObject
    {
    public:
        explicit Arg(MemoryLabel label) : ThreadSharedObject(label) {}

    protected:
        ~Arg() override = default;
    };
};
