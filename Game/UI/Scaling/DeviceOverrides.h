#pragma once

#include "Game/Framework/Components/PlatformInfo.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Text/Font.h"

#include <cstdint>

// Adapts the object it sits on to the device class that runs the game: removes the object on
// classes it does not allow, and takes per-class materials, scales, positions (by screen aspect on
// the non-iOS classes), fonts and texts, then pins the object to an edge or the centre of a
// camera's view. Entries keyed 13 stand for every iOS class. It acts once when started; code may
// apply it again for any class. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class DeviceMaterialEntry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DeviceMaterialEntry, System::Object, "Tarnwell", "DeviceMaterialEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    DeviceMaterialEntry() = default;
    DeviceMaterialEntry(int32_t deviceClass, Ref<MirelEngine::Material> material)
        : deviceClass(deviceClass), material(material) {}

    MIREL_FIELD(int32_t, deviceClass) = 0;
    MIREL_FIELD(Ref<MirelEngine::Material>, material);
};

// A key (a device class or an aspect-ratio code) and a vector; one subclass per vector list.
class DeviceVectorEntry : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DeviceVectorEntry, System::Object, "Tarnwell", "DeviceVectorEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    DeviceVectorEntry() = default;
    DeviceVectorEntry(int32_t key, float x, float y, float z) : key(key), x(x), y(y), z(z) {}

    MIREL_FIELD(int32_t, key) = 0;
    MIREL_FIELD(float, x) = 0.0f;
    MIREL_FIELD(float, y) = 0.0f;
    MIREL_FIELD(float, z) = 0.0f;

    MirelEngine::Vector3 Value() const { return MirelEngine::Vector3{x, y, z}; }
};

#define TARNWELL_DEVICE_VECTOR_ENTRY(Name)                                                                   \
    class Name final : public DeviceVectorEntry                                                              \
    {                                                                                                        \
        MIREL_CLASS_CUSTOM_CONSTRUCTORS(Name, DeviceVectorEntry, "Tarnwell", #Name)                           \
        MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)                                                 \
        Name() = default;                                                                                    \
        Name(int32_t key, float x, float y, float z) : DeviceVectorEntry(key, x, y, z) {}                    \
    };
TARNWELL_DEVICE_VECTOR_ENTRY(DeviceScaleEntry)
TARNWELL_DEVICE_VECTOR_ENTRY(AspectScaleEntry)
TARNWELL_DEVICE_VECTOR_ENTRY(DevicePositionEntry)
TARNWELL_DEVICE_VECTOR_ENTRY(AspectPositionEntry)
#undef TARNWELL_DEVICE_VECTOR_ENTRY

// Pins the object to a camera's view: horizontal mode 0 left edge, 1 right edge, 2 centre; vertical
// mode 0 top edge, 1 bottom edge, 2 centre; other modes leave that axis. Offsets are pixels, or
// fractions of the screen when relative.
class ScreenAnchorEntry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScreenAnchorEntry, System::Object, "Tarnwell", "ScreenAnchorEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    ScreenAnchorEntry() = default;
    ScreenAnchorEntry(int32_t horizontalMode, int32_t verticalMode, bool relativeX, bool relativeY, bool ignoreSizeX,
                      bool ignoreSizeY, float offsetX, float offsetY)
        : horizontalMode(horizontalMode), verticalMode(verticalMode), relativeX(relativeX), relativeY(relativeY),
          ignoreSizeX(ignoreSizeX), ignoreSizeY(ignoreSizeY), offsetX(offsetX), offsetY(offsetY) {}

    MIREL_FIELD(Ref<MirelEngine::Camera>, camera);
    MIREL_FIELD(int32_t, horizontalMode) = 0;
    MIREL_FIELD(int32_t, verticalMode) = 0;
    MIREL_FIELD(bool, relativeX) = false;
    MIREL_FIELD(bool, relativeY) = false;
    MIREL_FIELD(bool, ignoreSizeX) = true;
    MIREL_FIELD(bool, ignoreSizeY) = true;
    MIREL_FIELD(float, offsetX) = 0.0f;
    MIREL_FIELD(float, offsetY) = 0.0f;
};

class DeviceFontEntry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DeviceFontEntry, System::Object, "Tarnwell", "DeviceFontEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    DeviceFontEntry() = default;
    DeviceFontEntry(int32_t deviceClass, Ref<MirelEngine::Font> font, Ref<MirelEngine::Material> material)
        : deviceClass(deviceClass), font(font), material(material) {}

    MIREL_FIELD(int32_t, deviceClass) = 0;
    MIREL_FIELD(Ref<MirelEngine::Font>, font);
    MIREL_FIELD(Ref<MirelEngine::Material>, material);
};

class DeviceTextEntry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DeviceTextEntry, System::Object, "Tarnwell", "DeviceTextEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    DeviceTextEntry() = default;
    DeviceTextEntry(int32_t deviceClass, Ref<System::String> text) : deviceClass(deviceClass), text(text) {}

    MIREL_FIELD(int32_t, deviceClass) = 0;
    MIREL_FIELD(Ref<System::String>, text);
};

class DeviceOverrides final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(DeviceOverrides, MirelEngine::MonoBehaviour, "Tarnwell", "DeviceOverrides")

    template <class T>
    using Array = Mirel::ScriptRuntime::ManagedArray<T>;

    static constexpr const char* kNoCamera = "A screen anchor has no camera on ";
    // Only the first entry of a class counts; the later one is named so the scene can be mended.
    static constexpr const char* kSecondEntry = "A device override list names a device class twice; the later entry is ignored: ";

    MIREL_FIELD(Ref<Array<int32_t>>, allowedClasses);
    MIREL_FIELD(Ref<Array<Ref<DeviceMaterialEntry>>>, materials);
    MIREL_FIELD(Ref<Array<Ref<DeviceScaleEntry>>>, scalesByClass);
    MIREL_FIELD(Ref<Array<Ref<AspectScaleEntry>>>, scalesByAspect);
    MIREL_FIELD(Ref<Array<Ref<DevicePositionEntry>>>, positionsByClass);
    MIREL_FIELD(Ref<Array<Ref<AspectPositionEntry>>>, positionsByAspect);
    MIREL_FIELD(Ref<Array<Ref<ScreenAnchorEntry>>>, screenAnchors);
    MIREL_FIELD(Ref<Array<Ref<DeviceFontEntry>>>, fonts);
    MIREL_FIELD(Ref<Array<Ref<DeviceTextEntry>>>, texts);

    void Start();
    MIREL_METHOD(Start)

    // Null lists become empty ones.
    void EnsureArrays();
    void Apply(DeviceClass deviceClass) { Apply(deviceClass, true); }
    // Without checkAllowed the object is never removed.
    void Apply(DeviceClass deviceClass, bool checkAllowed);
    MIREL_METHOD(EnsureArrays)
    MIREL_METHOD_SIG(Apply, void (DeviceOverrides::*)(DeviceClass))
    MIREL_METHOD_SIG(Apply, void (DeviceOverrides::*)(DeviceClass, bool))

    // The entry code is the class itself, or 13 for any iOS class.
    static bool ClassMatches(DeviceClass deviceClass, int32_t entryCode);
    static MirelEngine::Vector3 IntersectRayPlane(MirelEngine::Ray ray, MirelEngine::Vector3 normal,
                                                  MirelEngine::Vector3 planePoint);
    static MirelEngine::Vector3 ProjectPointOnPlane(MirelEngine::Vector3 point, MirelEngine::Vector3 normal,
                                                    MirelEngine::Vector3 planePoint);
    MIREL_METHOD(ClassMatches)
    MIREL_METHOD(IntersectRayPlane)
    MIREL_METHOD(ProjectPointOnPlane)

    Ref<MirelEngine::Renderer> get_ObjectRenderer() { return GetComponent<MirelEngine::Renderer>(); }
    MIREL_METHOD(get_ObjectRenderer)

private:
    void ScreenAnchor(const Ref<ScreenAnchorEntry>& entry);
};

} // namespace Tarnwell
