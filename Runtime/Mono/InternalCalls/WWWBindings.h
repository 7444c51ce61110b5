#pragma once

// The internal calls of MirelEngine.WWW ("MirelEngine.WWW::..."): starting a request for a URL,
// its end with or without cancelling, and the reads of its state, URL, error text and bytes
// (Runtime/Network/WWW). The script object holds one reference of its request in its first field;
// once that is cleared every call but DestroyWWW raises "WWW class has already been disposed.".
void RegisterWWWBindings();
