#pragma once

// The internal call through which a script takes queued immediate-mode GUI events
// ("MirelEngine.Event::PopEvent"): the front record of the GUI event queue leaves the queue and
// its type, modifiers, character, key code and command name reach the script. An empty queue, or
// none at all, answers 0 and writes nothing. Main thread.
void RegisterGUIEventBindings();
