#pragma once

// The engine's own start-up and shut-down below the host interface: the engine without graphics
// (classes, managers, the global settings from the player data), the rest of the engine, the
// first scene, and the clean-up in reverse. Main thread only; each step runs once.

// Starts the script runtime over the data folder's "Managed" folder, every internal call
// registered first. False, after the line "   QUADREL intialization failed", when the runtime does
// not start; the host then ends the process with status 1.
bool PlayerInitScriptingRuntime(const char* dataFolder);

// Starts the engine on the player data in dataFolder: its loose files and its "data.mirel3d"
// archive, which is mounted over the folder and asked first. False, after one printed line naming
// the reason, when the data cannot be used (no "globalgamemanagers" in either, or its managers fail
// to load).
bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* bundleRoot);

// The job system, the class post-init callbacks, the message tables, the built-in resources and
// the remaining global managers. False, after one printed line, when the managers fail to load or,
// with the script runtime started, the script manager did not open "MirelEngine.dll".
bool PlayerInitEngineGraphics();

// An empty active scene, then the first scene of the build ("level0" with
// "sharedassets0.assets") loaded and waited for. False, after an error naming "level0", when that
// file is missing or cannot be opened; the player cannot go on without its first scene.
bool PlayerLoadFirstScene();

// Whether the build has a scene of that name whose level file the player data holds (a file, not
// a folder), with every shared-assets file the level file names. False after an error line: the
// engine's own for a name the build does not list, else one naming the scene and the missing file.
// Needs the global managers loaded.
bool PlayerHasLoadableScene(const char* name);

// Quits: "OnApplicationQuit" to every game object, then the engine goes down. Without force a
// script that clears the quit request keeps the player running, and false is returned.
bool PlayerCleanup(bool forceQuit);

// The engine version the start-up prints: "5.3.7f1" and the build's revision in parentheses.
const char* GetEngineVersionText();
