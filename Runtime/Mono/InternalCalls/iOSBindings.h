#pragma once

// The internal calls of the iOS services ("MirelEngine.iOS.Device::get_generation": the shell's
// device generation code).
void RegisteriOSBindings();
