#pragma once

#include <cstdint>

// Seams for the tests of the device facts: the facts are cached for the life of the process, so a
// test that changes the environment or the sources must drop the caches first. Not for the player.
namespace Mirel::Host
{

// Frees every cached answer; pointers handed out earlier become invalid.
void ResetDeviceInfoCachesForTesting();

// The bundle path the player starts from (its Data/ folder beside it); null: the executable's
// folder again.
void SetBundlePathForTesting(const char* path);

// The file the machine id is read from; null restores the system's files.
void SetMachineIdPathForTesting(const char* path);

// The processor-count query; null restores the system's.
void SetProcessorCountQueryForTesting(int32_t (*query)());

// The advertising identifier and tracking flag the device answers (null: none, tracking off, as
// on this platform). The pointer GetAdvertisingIdentifier gave before becomes invalid.
void SetAdvertisingIdentifierForTesting(const char* identifier, bool trackingEnabled);

} // namespace Mirel::Host
