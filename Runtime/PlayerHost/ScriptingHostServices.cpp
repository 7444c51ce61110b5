/*
 * Connects the scripting layer to the player and shell by filling four tables of function pointers
 * and handing each to its setter. Script calls then arrive through those pointers: frame rate
 * changes go on to the shell, touches are copied out of the published touch table, and keyboard
 * and advert objects travel as untyped addresses that are cast back here. The code keeps no state
 * of its own.
 */
#include "Runtime/PlayerHost/ScriptingHostServices.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/InternalCalls/Core/ApplicationBindings.h"
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"
#include "Runtime/Mono/InternalCalls/Input/TouchScreenKeyboardBindings.h"
#include "Runtime/Mono/InternalCalls/Platform/iOSBindings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/PlayerHost/Boundary/AdvertisingBridge.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"
#include "Runtime/PlayerHost/TouchScreenKeyboard.h"
#include "Runtime/PlayerHost/TouchTable.h"

#include <cstring>

namespace
{
// CopyTouch writes sizeof(TouchRecord) raw bytes into the record it is given, so a field added on
// one side alone must stop the build.
static_assert(sizeof(TouchRecord) == kManagedTouchSize, "scripts read the touch record by its byte layout");

void SetTargetFrameRateAndTellShell(int32_t rate)
{
    // The rate is set first because the shell is told what HostGetTargetFrameRate then reports,
    // not the raw argument.
    SetTargetFrameRate(rate);
    ShellFramerateChange(HostGetTargetFrameRate());
}

bool CopyTouch(int32_t index, void* record)
{
    TouchRecord touch;
    // For an index with no published touch the result is false and the caller's record stays
    // unwritten.
    if (!GetPublishedTouch(index, &touch))
        return false;
    std::memcpy(record, &touch, sizeof(touch));
    return true;
}

// The scripts' keyboards, each one native TouchScreenKeyboard over the shell's single keyboard.
TouchScreenKeyboard* NativeKeyboard(void* keyboard)
{
    return static_cast<TouchScreenKeyboard*>(keyboard);
}

void* OpenKeyboard(const char* text, const TouchScreenKeyboardRequest& request, const char* placeholder)
{
    // The caller owns the returned object and gives it back through DestroyKeyboard, which frees
    // it under the same kMemDefault label.
    return MIREL_NEW(TouchScreenKeyboard, kMemDefault, text, request.keyboardType, request.autocorrection,
                     request.multiline, request.secure, request.alert, placeholder);
}

void DestroyKeyboard(void* keyboard)
{
    MIREL_DELETE(NativeKeyboard(keyboard), kMemDefault);
}
} // namespace

void InstallScriptingHostServices()
{
    ApplicationPlayerServices application;
    application.setRunInBackground = &SetRunInBackground;
    application.getTargetFrameRate = &GetTargetFrameRate;
    application.setTargetFrameRate = &SetTargetFrameRateAndTellShell;
    SetApplicationPlayerServices(application);

    InputTouchSource touches;
    touches.touchCount = &GetPublishedTouchCount;
    touches.copyTouch = &CopyTouch;
    touches.multiTouchEnabled = &IsMultiTouchEnabled;
    SetInputTouchSource(touches);

    TouchScreenKeyboardServices keyboard;
    keyboard.open = &OpenKeyboard;
    keyboard.destroy = &DestroyKeyboard;
    // These lambdas capture nothing, so they convert to plain function pointers. The address must
    // be one OpenKeyboard returned and not yet destroyed, as it is used without a check.
    keyboard.getText = [](void* k) { return NativeKeyboard(k)->GetText(); };
    keyboard.setText = [](void* k, const char* text) { NativeKeyboard(k)->SetText(text); };
    keyboard.isActive = [](void* k) { return NativeKeyboard(k)->IsActive(); };
    keyboard.setActive = [](void* k, bool active) { NativeKeyboard(k)->SetActive(active); };
    keyboard.isDone = [](void* k) { return NativeKeyboard(k)->IsDone(); };
    keyboard.wasCanceled = [](void* k) { return NativeKeyboard(k)->WasCanceled(); };
    keyboard.wasSubmitted = [](void* k) { return NativeKeyboard(k)->WasSubmitted(); };
    // Takes no keyboard address: the setting goes to the shell's single keyboard, whichever script
    // object is in use.
    keyboard.setInputHidden = [](bool hidden) { KeyboardBridgeSetInputHidden(hidden); };
    SetTouchScreenKeyboardServices(keyboard);

    // The scripts' advertisement objects hold the shell's wrappers by address.
    iOSAdvertServices adverts;
    adverts.destroyBanner = [](void* banner) { DestroyADBanner(static_cast<MirelADBanner*>(banner)); };
    adverts.destroyInterstitial = [](void* interstitial) {
        DestroyInterstitialAd(static_cast<MirelInterstitialAd*>(interstitial));
    };
    SetiOSAdvertServices(adverts);
}
