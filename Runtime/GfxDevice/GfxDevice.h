#pragma once

// Whether a graphics device exists: false from process start until the device is created, and
// again once it is destroyed. Main thread.
bool IsGfxDeviceCreated();

// Called by the code that creates (true) and destroys (false) the device.
void SetGfxDeviceCreated(bool created);
