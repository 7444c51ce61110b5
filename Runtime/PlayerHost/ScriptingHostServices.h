#pragma once

// Hands the script calls the player's and the shell's services that live above the scripting
// bridge: running in the background, the target frame rate with the shell's frame driver, the
// shell's touch table, its on-screen keyboard and the release of its advertisement objects.
// Called once at start-up, before any script runs. Main thread.
void InstallScriptingHostServices();
