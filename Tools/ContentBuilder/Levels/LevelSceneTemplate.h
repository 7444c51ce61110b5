#pragma once

// The fixed part of every described level, as JSON arrays of content objects (ContentBuilder.h):
// the scene's objects and its shared assets' objects, with "@assets" in place of the shared assets
// file's data name.
const char* LevelSceneTemplateObjects();
const char* LevelSharedAssetsTemplateObjects();
