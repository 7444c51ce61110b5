#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// MirelEngine.iOS.Device: the device facts of the application shell and the backup exclusion of
// files. Each member is one internal call, read on each access. Main thread.
namespace MirelEngine::iOS
{

class Device final : public System::Object
{
    MIREL_CLASS(Device, System::Object, "MirelEngine.iOS", "Device")

    // The shell's generation code of the hardware model; 0 for a model it does not know.
    static int32_t get_generation() { return s_GetGeneration(); }
    MIREL_METHOD(get_generation)

    // Marks the file or folder at the path as excluded from device backups; a path that does not
    // exist (or null) changes nothing and raises nothing.
    static void SetNoBackupFlag(Ref<System::String> path) { s_SetNoBackupFlag(path.Get()); }

    MIREL_BOUND_MEMBER(s_GetGeneration, int32_t(), "MirelEngine.iOS.Device::get_generation()");
    MIREL_BOUND_MEMBER(s_SetNoBackupFlag, void(System::String*),
                       "MirelEngine.iOS.Device::SetNoBackupFlag(System.String)");
};

} // namespace MirelEngine::iOS
