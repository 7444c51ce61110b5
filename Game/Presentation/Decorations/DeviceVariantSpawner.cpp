/*
 * Resolves the device class once, in Start, and places the matching prefab at the position held at
 * that moment; the returned reference is dropped, so nothing here moves or removes the copy later.
 */
#include "Game/Presentation/Decorations/DeviceVariantSpawner.h"

#include "Game/Framework/Components/PlatformInfo.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"

namespace Game
{
namespace ME = MirelEngine;

void DeviceVariantSpawner::Start()
{
    const int32_t deviceClass = static_cast<int32_t>(Tarnwell::PlatformInfo::DetectDeviceClass());
    Ref<ME::Object> prefab = deviceClass == kLowEndDeviceClass ? lowEndPrefab : defaultPrefab;
    (void)ME::Object::ObjectInstantiateAt(prefab, get_transform()->get_position(), ME::QuaternionIdentity());
}

} // namespace Game
