#pragma once

// The shader and material layers' side of the device client: packing a program's values with the
// patches a display-list recording keeps, a patch's value from a pass's sheet, and sheets in their
// flat form (ThreadedShaderHooks, Runtime/GfxDevice/Threaded/ThreadedDisplayList.h).

// Installs them for the device layer (false: removes them). The shader property overrides
// module does this at start-up.
void InstallThreadedShaderHooks(bool install);
