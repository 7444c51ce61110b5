#pragma once

// The internal calls of the managed playable ("MirelEngine.Experimental.Director.Playable::..."),
// and the scripting side of script playables the director calls through (class look-ups, the four
// callbacks, twins and handles). The twin's pointer field holds the playable's versioned handle,
// never its address, so a released playable raises NullReferenceException "GetRef" instead of
// being reached through a dangling pointer.
// Registering also installs the scripting side of script playables; it stays harmless once the
// script runtime stops (handles and twins are then left alone).
void RegisterPlayableBindings();
