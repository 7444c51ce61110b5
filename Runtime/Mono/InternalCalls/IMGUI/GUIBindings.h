#pragma once

// The internal calls of the managed GUI, GUI utility, GUI clip, GUI layout utility and GUI
// settings classes, over the current display's GUI state. Control calls made outside a GUI
// function raise the GUI's ArgumentException. Main thread.
void RegisterGUIBindings();
