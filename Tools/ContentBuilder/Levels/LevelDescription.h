#pragma once

#include "Tools/ContentBuilder/ContentBuilder.h"

#include <string>
#include <vector>

// A level described compactly (Content/Levels/<id>.level.json), expanded into its scene and its
// shared assets from the one level template (LevelSceneTemplate.h). Every position is in grid
// units (grid → world is (−2x, 2y, 0)); the vehicles start at low grid x and drive towards high x.
//
//   { "id": "W1L1",                          the scene's name, as the build settings list it
//     "dataIndex": 8,                        writes "level8" and "sharedassets8.assets"
//     "grounds": [ {"points": [[-14, 0], [0, 0]], "height": 20} ],
//                                            each a ground path in driving order; it hangs
//                                            "height" world units below its points (20)
//     "anchors": [ {"at": [0, 0], "kind": "start"} ],
//                                            "start" (road on the low-x side), "end" (road on the
//                                            high-x side), "deck" (road both sides), "support"
//     "failZone": {"min": [0, -8], "max": [6, -6], "water": false},
//     "goalZone": {"min": [14, 0], "max": [18, 4]},
//     "spawn": [-8, 1],                      the vehicle spawn point
//     "stars": [[3, 1]],                     collectible stars, each a trigger zone of kind 3
//     "camera": {"at": [3, 1], "distance": 47, "top": 8, "bottom": -6},
//     "brakingZones": [ {"min": [37, -1], "max": [40, 1], "curve": [[1, 3], [8, 12]], "factor": 1} ],
//                                            mud on the road (optional): a vehicle inside is pushed
//                                            against its velocity by the curve's braking at its
//                                            mass ([mass, braking] keys by rising mass, joined by
//                                            straight lines) times "factor" (1); the first key's
//                                            mass is the limit at or below which the zone is solid
//     "crates": [ {"at": [24.3, 1.26], "size": 0.5, "mass": 0.4} ],
//                                            loose crates (optional), "at" their centre, "size"
//                                            their edge in grid units; every drive finds fresh
//                                            copies where they were placed
//     "presetBridge": [ {"from": [0, 0], "to": [2, 0], "role": "deck", "material": "basic"} ],
//                                            the level's default bridge (optional)
//     "tutorialBridgeEvents": [ {"event": "FirstDeckBuilt", "bridge": [ <parts as above> ]} ] }
//                                            tutorial events that fire while the player's bridge
//                                            holds every part of theirs (optional)
//
// The scene takes the object sets "SoundTable", "LevelScreens" and "AudioPlayLog"
// (SceneObjectSets.h), which the build must hold. The scene holds both vehicle sets, "car" and
// "truck"; the level's theme picks one. Main thread, with the script runtime started (the preset bridge is written by the game's own
// bridge writer).

// Whether a content path names a level description.
bool IsLevelDescriptionPath(const std::string& path);

// The description's two content sources, scene first. False with a message naming the file and
// the field.
bool ExpandLevelDescription(const ContentSource& description, std::vector<ContentSource>& expanded, std::string& error);
