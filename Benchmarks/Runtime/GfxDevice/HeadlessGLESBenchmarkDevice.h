#pragma once

// The OpenGL ES 3 device on a headless context for one benchmark run: made quietly, installed as
// the process's device while body(device) runs, then uninstalled and deleted. When the context or
// the device cannot be had the run is skipped with the reason.
#include "Benchmarks/Runtime/GfxDevice/HeadlessGLESBenchmarkContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Tests/TestSupport/LogCapture.h"

template <class Body>
void RunOnHeadlessGLESDevice(benchmark::State& state, Body&& body)
{
    HeadlessGLESBenchmarkContext context(state);
    if (!context.Ready())
        return;
    if (GetTextureIdMap() == nullptr)
        CreateTextureIdMap();
    GfxDeviceGLES* device = nullptr;
    {
        LogCapture quiet;
        device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x, 3);
    }
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    SetGfxDevice(device);
    body(*device);
    SetGfxDevice(nullptr);
    MIREL_DELETE(device, kMemGfxDevice);
}
