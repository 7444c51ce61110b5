#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"

// Which default gestures the classic kit's singleton makes: per finger and for the fingers as a
// group. Plain serialized settings held by ZavodeRereriva; every switch is on by default.
namespace ClassicGestures
{
using Mirel::ScriptRuntime::Ref;

// The per-finger set.
class ZavodeRererivAettings : public System::Object
{
    MIREL_CLASS(ZavodeRererivAettings, System::Object, "ClassicGestures", "ZavodeRererivAettings")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)

    MIREL_FIELD(bool, enabled) = true;
    // The fingers' down and up become OnFingerDown and OnFingerUp.
    MIREL_FIELD(bool, fingerDownUp) = true;
    MIREL_FIELD(bool, eventDetector) = true;
    MIREL_FIELD(bool, longPress) = true;
    MIREL_FIELD(bool, drag) = true;
    MIREL_FIELD(bool, swipe) = true;
    MIREL_FIELD(bool, tap) = true;
};

// The set that works on all the fingers that are down.
class GlobalGestureSettings : public System::Object
{
    MIREL_CLASS(GlobalGestureSettings, System::Object, "ClassicGestures", "GlobalGestureSettings")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)

    MIREL_FIELD(bool, enabled) = true;
    MIREL_FIELD(bool, longPress) = true;
    MIREL_FIELD(bool, drag) = true;
    MIREL_FIELD(bool, swipe) = true;
    MIREL_FIELD(bool, tap) = true;
    MIREL_FIELD(bool, pinch) = true;
    MIREL_FIELD(bool, rotation) = true;
    MIREL_FIELD(bool, twoFingerLongPress) = true;
    MIREL_FIELD(bool, twoFingerDrag) = true;
    MIREL_FIELD(bool, twoFingerSwipe) = true;
    MIREL_FIELD(bool, twoFingerTap) = true;
};

class GestureSettings : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GestureSettings, System::Object, "ClassicGestures", "GestureSettings")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)

    GestureSettings()
    {
        zavodeRereriva = Mirel::ScriptRuntime::New<ZavodeRererivAettings>();
        globalGestures = Mirel::ScriptRuntime::New<GlobalGestureSettings>();
    }

    MIREL_FIELD(Ref<ZavodeRererivAettings>, zavodeRereriva);
    MIREL_FIELD(Ref<GlobalGestureSettings>, globalGestures);
};

} // namespace ClassicGestures
