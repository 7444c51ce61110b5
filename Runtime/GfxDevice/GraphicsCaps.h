#pragma once

// What the graphics device can do. One process-wide record, constructed with the defaults below
// before start-up and filled by the device when it starts; never null. Written on the main thread
// while the device starts, read anywhere afterwards.
struct GraphicsCaps
{
    // The device can render in the colour space the player settings store (linear as well as
    // gamma); without it the player renders in gamma whatever is stored.
    bool supportsStoredColorSpace = false;
    // Skinned meshes may be skinned on the device.
    bool supportsGPUSkinning = false;

    // Vertex data: whether the device wants 32-bit colours in a byte order of its own, and which
    // compact component formats it takes. Without a device: the stored order, both formats taken.
    bool usesDeviceColorOrder = false;
    bool supportsHalfVertexFormat = true;
    bool supportsByteVertexFormat = true;
};

GraphicsCaps& GetGraphicsCapabilities();
