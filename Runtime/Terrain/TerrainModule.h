#pragma once

// The terrain module's start-up and shut-down.

class RuntimeCallbackRegistry;

// The terrain module: fills the terrain slot (GetTerrainModule) over the terrain components and
// their height-field assets from its start to its shut-down. Main thread.
void RegisterTerrainModule(RuntimeCallbackRegistry& registry);
void CreateTerrainModule();
void DestroyTerrainModule();
