#pragma once

// The internal calls of the managed GUI's controls ("MirelEngine.GUI::..."). The engine runs no
// GUI pass of its own yet, so every control call is outside one and raises the GUI's
// ArgumentException, as a call from outside OnGUI does. Main thread.
void RegisterGUIBindings();
