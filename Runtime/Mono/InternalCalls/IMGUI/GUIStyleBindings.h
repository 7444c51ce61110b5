#pragma once

// The internal calls of the managed GUIStyle and GUIStyleState ("MirelEngine.GUIStyle::...",
// "MirelEngine.GUIStyleState::..."): pointer holders that own a native style or state (a state
// taken from a style points into it); their fields, the default style font, and the style's
// drawing and measuring over the current GUI state. Main thread.
void RegisterGUIStyleBindings();
