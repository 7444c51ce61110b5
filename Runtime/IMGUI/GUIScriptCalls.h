#pragma once

// What the immediate-mode GUI's native passes ask of the script side: the managed GUI begin and
// end, OnGUI and window functions, and the managed references windows keep. The scripting bridge
// installs them; tests install their own. Null entries are skipped. Main thread.
#include <cstdint>

struct GUIWindow;
class GUIStyle;

enum GUIScriptOutcome : int32_t
{
    kGUIScriptReturned = 0,
    // The script raised and GUIUtility.EndGUIFromException took the exception.
    kGUIScriptExceptionHandled = 1,
    // The script raised, the exception was not taken and has been logged.
    kGUIScriptExceptionLogged = 2,
};

struct GUIScriptCalls
{
    // Event.Internal_MakeMasterEventCurrent(display).
    void (*makeMasterEventCurrent)(int32_t display) = nullptr;
    // GUIUtility.BeginGUI(skin mode, instance id, layout flag).
    void (*beginGUI)(int32_t skinMode, int32_t instanceID, int32_t layout) = nullptr;
    // GUIUtility.EndGUI(layout flag).
    void (*endGUI)(int32_t layout) = nullptr;
    // OnGUI of the managed instance.
    GUIScriptOutcome (*invokeOnGUI)(void* method, void* instance, int32_t instanceID) = nullptr;
    // GUI.CallWindowDelegate with the window's function, id, skin, force flag, size and style.
    GUIScriptOutcome (*callWindowFunction)(const GUIWindow& window) = nullptr;
    // The native style behind a window's style handle, or null.
    GUIStyle* (*styleOfHandle)(uint32_t handle) = nullptr;
    // Frees a strong handle a window held.
    void (*releaseHandle)(uint32_t handle) = nullptr;
    // SendMouseEvents.SetMouseMoved().
    void (*setMouseMoved)() = nullptr;
};

// The installed calls (never null: empty when none were installed). The pointer given must live
// until replaced.
const GUIScriptCalls& GetGUIScriptCalls();
void SetGUIScriptCalls(const GUIScriptCalls* calls);
