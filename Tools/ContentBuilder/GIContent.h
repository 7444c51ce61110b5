#pragma once

#include "Tools/ContentBuilder/BuiltContent.h"
#include "Tools/ContentBuilder/ContentSourceReader.h"

#include <cstddef>
#include <memory>
#include <vector>

// The content builder's realtime GI: a scene's "realtimeGI" baked by the GI baker (Tools/GIBaker).
//
//   "realtimeGI": {"folder": "GI/level23",                        the data files' folder, below the output;
//                                                                  for a build scene ("levelN") the one the
//                                                                  player reads: "GI" beside its build
//                                                                  settings' scene path, then its name
//                  "texelsPerUnit": 4, "transferRays": 256,         (optional: 2, 256, 256, 1)
//                  "probeRays": 256, "seed": 1,
//                  "renderers": [{"renderer": "Floor", "system": 0}],   mesh renderers of the file;
//                                                                  system optional, 0
//                  "lightProbes": "Probes"}                       (optional) a "LightProbes" object of
//                                                                  the file whose probe groups become
//                                                                  probe sets
// Each renderer's mesh (through its game object's mesh filter, "m_Mesh" in any file of the build)
// needs a second UV set; its transform and the "m_Father" chain of the file place it in the world. The bake gives the
// renderers their "m_LightmapIndexDynamic" and "m_LightmapTilingOffsetDynamic" and the file's "LightmapSettings" its
// scene mapping, so those objects are built after the bake, once every file's meshes exist.

// The objects of the file built after the bake: its GI renderers and its lightmap settings.
// Throws ContentError naming the file for a description that does not name them.
std::vector<size_t> GIBakedObjects(const FileSource& file);

// Bakes the file's realtime GI onto its renderers and lightmap settings (not built yet), and adds
// the data files to built; meshes may lie in any of the build's files. Throws ContentError naming
// the file.
void BakeFileGI(FileSource& file, const std::vector<std::unique_ptr<FileSource>>& files, BuiltContent& built);
