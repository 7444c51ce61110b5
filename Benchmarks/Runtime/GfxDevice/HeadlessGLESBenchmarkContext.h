#pragma once

// A headless OpenGL ES 3 context for one benchmark run that a device made meanwhile takes as its
// platform's context. When it cannot be had the run is skipped with the reason and Ready() is false.
#include "Benchmarks/HeadlessGLContext.h"
#include "Tests/Runtime/GfxDevice/GLES/HeadlessGLESPlatform.h"

class HeadlessGLESBenchmarkContext : public HeadlessGLContext
{
public:
    explicit HeadlessGLESBenchmarkContext(benchmark::State& state) : HeadlessGLContext(state)
    {
        InstallHeadlessGLESPlatform();
    }
};
