#pragma once

// A Metal bundle: the shared library, opened at run time, that answers the phone framework's entry
// points. Two are built: "MirelMetalVulkan" (the device over Vulkan 1.3, normally Mesa's CPU
// driver) and "MirelMetalFake" (records every call; FakeMetal.h). Each exports
//   MirelMetal::MTLDevice* MTLCreateSystemDefaultDevice();   // one reference, or nil
//   MirelMetal::NSBundle* MirelMetalBundle();                 // the bundle, never released
// and the library is never unloaded once opened (objects of it may live to process exit).
//
//   MetalBundleLibrary metal;
//   if (metal.Open(path, &error))
//   {
//       AutoreleasePool pool(*metal.bundle);
//       MTLDevice* device = metal.createSystemDefaultDevice();
//       auto* descriptor = NewInstance<MTLTextureDescriptor>(*metal.bundle, "MTLTextureDescriptor");
//       ...
//   }
#include "Platform/Metal/MetalObjects.h"

#include <cstdint>
#include <string>

namespace MirelMetal
{
// Decodes one region of a block-compressed image of `format` into width x height pixels of four
// bytes (R, G, B, A), rows width x 4 bytes apart. False when the bytes do not hold the region.
using TextureDecoder = bool (*)(MTLPixelFormat format, NSUInteger width, NSUInteger height, const uint8_t* source,
                                size_t sourceSize, uint8_t* pixels);

class NSBundle
{
public:
    // The 14 descriptor classes and "CAMetalLayer"; null for any other name.
    virtual const MetalClass* classNamed(std::string_view name) const = 0;
    // The calling thread's pools: objects autoreleased after a push are released at its pop.
    virtual void* autoreleasePoolPush() = 0;
    virtual void autoreleasePoolPop(void* token) = 0;
    // The engine's decoder for a family of formats that the device cannot sample: textures of
    // these formats keep them as their `pixelFormat` but store decoded pixels; `replaceRegion:`
    // decodes, `getBytes:` reads the decoded pixels. Formats without a decoder and without the
    // device's support cannot be made (`newTextureWithDescriptor:` answers nil).
    virtual void registerTextureDecoder(MTLPixelFormat format, TextureDecoder decoder) = 0;
    // Lines the layer would print (refused pairings, failed driver calls); the default prints to
    // standard error. Called from any thread of the layer.
    virtual void setLogFunction(void (*log)(const char* line)) = 0;

protected:
    ~NSBundle() = default;
};

// Makes an instance of the named class of a bundle as T (one reference), or nil when the bundle
// has no such class. T must be the class's own type.
template <class T> T* NewInstance(const NSBundle& bundle, std::string_view className)
{
    const MetalClass* metalClass = bundle.classNamed(className);
    return metalClass ? static_cast<T*>(metalClass->newInstance()) : nullptr;
}

// A pool scope on the calling thread.
class AutoreleasePool
{
public:
    explicit AutoreleasePool(NSBundle& bundle) : m_Bundle(bundle), m_Token(bundle.autoreleasePoolPush()) {}
    ~AutoreleasePool() { m_Bundle.autoreleasePoolPop(m_Token); }
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

private:
    NSBundle& m_Bundle;
    void* m_Token;
};

// A bundle opened with dlopen. Main thread, before any other use of the bundle.
struct MetalBundleLibrary
{
    void* handle = nullptr;
    NSBundle* bundle = nullptr;
    MTLDevice* (*createSystemDefaultDevice)() = nullptr;

    // False with *error set when the library cannot be opened or lacks an entry point.
    bool Open(const std::string& path, std::string* error);
    // Any further entry point of the library, or null.
    void* Symbol(const char* name) const;
};
} // namespace MirelMetal
