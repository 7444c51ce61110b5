#pragma once

// The framework's own fixed names: the messages its pools send by method name, the objects they
// make, name prefixes and the name forms its parsers read. A component that handles a pool message
// declares a parameterless method of exactly that name and lists it with MIREL_METHOD, so that the
// engine's message delivery and the pools' method lookups find it.
namespace Tarnwell::FrameworkNames
{

// --- Run-time objects ---

// In front of the names of objects made at run time, so they stand apart from scene objects.
inline constexpr const char* kRuntimeNamePrefix = "~";
// What the engine appends to the names of instantiated copies.
inline constexpr const char* kCloneSuffix = "(Clone)";

// --- The Poolable pool ---

// Delivered to a reused instance that never woke (a prewarmed copy never activated).
inline constexpr const char* kPoolableFirstSpawnMessage = "OnPoolableFirstSpawn";
// Delivered on reuse and on return when the prefab asks for spawn messages.
inline constexpr const char* kPoolableSpawnMessage = "OnPoolableSpawn";
inline constexpr const char* kPoolableDespawnMessage = "OnPoolableDespawn";
// The two hidden, inactive roots under which the pool objects hang.
inline constexpr const char* kPoolableSceneRootName = "~PoolableRoot";
inline constexpr const char* kPoolablePersistentRootName = "~PoolablePersistentRoot";
// A pool object is named: the prefab component's instance id, the separator, the prefab's name.
inline constexpr const char* kPoolObjectSeparator = " ";
// Returning to a pool whose object holds a child without a Poolable.
inline constexpr const char* kForeignPoolChildWarning = "Poolable: ignoring a child without a Poolable under the pool ";

// --- The PoolableObject pool (ObjectSpawner) ---

// Broadcast to a new pooled instance right after it was made.
inline constexpr const char* kSpawnerCreatedMessage = "OnPoolInstanceCreated";
// Broadcast on reuse, sent to each parked object, when the prefab asks for pool-state messages.
inline constexpr const char* kSpawnerActivatedMessage = "OnPoolActivated";
inline constexpr const char* kSpawnerDeactivatedMessage = "OnPoolDeactivated";
// A non-public parameterless method called on every behaviour when a pooled instance really dies.
inline constexpr const char* kSpawnerDestroyedMethod = "OnPoolInstanceDestroyed";
// The parking object's name: this prefix, then the prefab's name.
inline constexpr const char* kSpawnerParkingPrefix = "~Parked ";
inline constexpr const char* kSpawnerPreloadWarningPrefix = "ObjectSpawner.Preload: \"";
inline constexpr const char* kSpawnerPreloadWarningSuffix = "\" has no PoolableObject; nothing preloaded.";
inline constexpr const char* kSpawnerDespawnWarningPrefix = "ObjectSpawner.Despawn: \"";
inline constexpr const char* kSpawnerDespawnWarningSuffix = "\" carries a PoolableObject that no pool made; destroyed.";

// --- Name parsers of GameObjectHelpers ---

// "Number_12": the text after the prefix (compared ignoring case), parsed as a 32-bit integer.
inline constexpr const char* kNumberNamePrefix = "Number_";
inline constexpr const char* kNumberNameMismatch = "The name does not have the form \"Number_<integer>\": ";
// "Text_Anything": the text after the prefix (compared ignoring case), at least one character.
inline constexpr const char* kTextNamePrefix = "Text_";
inline constexpr const char* kTextNameMismatch = "The name does not have the form \"Text_<text>\": ";

} // namespace Tarnwell::FrameworkNames
