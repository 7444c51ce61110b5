#pragma once

// The internal calls of the managed GUIStyle ("MirelEngine.GUIStyle::..."), a pointer holder that
// owns one native style: creation (a new default style), release and the style's name.
void RegisterGUIStyleBindings();
