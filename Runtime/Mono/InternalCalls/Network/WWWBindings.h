#pragma once

// The internal calls of MirelEngine.WWW ("MirelEngine.WWW::..."): starting a request for a URL with
// an optional body and flattened headers (a header whose name or value holds CR, LF or NUL is
// logged and left out), its end with or without cancelling, and the reads of its state, URL, error
// text, bytes, response header block, upload progress and body as a texture, and the priority
// (Runtime/Network/WWW). The script object holds one reference of its request in its first field;
// once that is cleared every call but DestroyWWW raises "WWW class has already been disposed.".
void RegisterWWWBindings();
