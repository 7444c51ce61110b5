#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

// A frame begun for the scope when the device was outside one, ended with it: rendering asked for
// outside the player's frame (from script, into a cubemap, a filter pass) still runs inside one.
class FrameScope
{
public:
    explicit FrameScope(GfxDevice& device) : m_Device(device), m_Began(!device.IsInsideFrame())
    {
        if (m_Began)
            m_Device.BeginFrame();
    }
    ~FrameScope()
    {
        if (m_Began)
            m_Device.EndFrame();
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
    bool Valid() const { return m_Device.IsValidState(); }

private:
    GfxDevice& m_Device;
    bool m_Began;
};
