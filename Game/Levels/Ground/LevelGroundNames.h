#pragma once

// The level ground's own fixed names: the prefixes of new path points, of ground builders and of
// the two kinds of curve handle. Kept in one place so that the builder, the points, the level
// scenes and the tests agree on them. None holds a "/", since the names are looked up as direct
// children and as scene objects.
namespace Game::LevelGroundNames
{

// A new point is this prefix followed by its number ("Point0").
inline constexpr const char* kPointNamePrefix = "Point";
// A builder renamed to be unique is this prefix followed by a number ("Ground0").
inline constexpr const char* kBuilderNamePrefix = "Ground";
// A point's handle objects: the prefix followed by the point's name ("OutHandlePoint0").
inline constexpr const char* kOutHandlePrefix = "OutHandle";
inline constexpr const char* kInHandlePrefix = "InHandle";

} // namespace Game::LevelGroundNames
