#pragma once

// The internal calls of the managed Terrain and TerrainData ("MirelEngine.Terrain::...",
// "MirelEngine.TerrainData::..."), over the terrain module's slot.
void RegisterTerrainBindings();
