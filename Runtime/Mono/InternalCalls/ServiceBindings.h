#pragma once

// The internal calls of the service stand-ins (Platform/Services): the scripts' only road to them.
// "Mirel.Services.PluginRelaySender::Send" (entry name, text) sends the text to the plugin event
// relay's entry a frame later and answers true, or refuses a name that is not one of the relay's
// entries, or a missing name or text, with false. Main thread.
void RegisterServiceBindings();
