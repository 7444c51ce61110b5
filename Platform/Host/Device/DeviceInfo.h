#pragma once

#include <cstdint>
#include <string>

// The device facts the engine asks the shell for: folders, names, identifiers, processor count,
// device generation and screen density. On Linux the player stands in for the phone application,
// so the folders are the player's own folder and per-user XDG folders of the game, and the names
// come from the kernel (uname).
//
// Every text is UTF-8, computed once and kept for the life of the process: callers may hold the
// pointer without copying it. A text the system does not provide is null and is asked for again
// on the next call. Main thread only; the caches are not locked.
namespace Mirel::Host
{

// The folder that holds the player executable (and its Data folder), without a trailing slash.
const char* GetBundlePath();

// Per-user folders of the game, created (mode 0700) when first asked for:
//   data:      $XDG_DATA_HOME/Mirel             (fallback $HOME/.local/share/Mirel), which holds
//              the two below and what the platform keeps for the player
//   documents: $XDG_DATA_HOME/Mirel/Documents   (fallback $HOME/.local/share/Mirel/Documents)
//   library:   $XDG_DATA_HOME/Mirel/Library     (fallback $HOME/.local/share/Mirel/Library)
//   caches:    $XDG_CACHE_HOME/Mirel            (fallback $HOME/.cache/Mirel)
// Relative XDG values are ignored, as the XDG rules require. Null without a usable home.
const char* GetDataFolderPath();
const char* GetDocumentsPath();
const char* GetLibraryPath();
const char* GetCachesPath();

// Marks (set) or unmarks a file as excluded from backups, through an extended attribute with a
// one-byte value 1. True when the system call succeeded.
bool SetNoBackupFlagForPath(const char* path, bool set);

// The fonts to try, in order, for characters that a font lacks; the list ends with a null entry.
const char* const* GetFallbackFontNames();

// Linux has no advertising identifier: null, and tracking is never enabled.
const char* GetAdvertisingIdentifier();
bool IsAdvertisingTrackingEnabled();

// A UUID text derived from the machine id by a keyed one-way hash: stable on this machine, and
// the machine id itself never leaves this file. Null when the machine has no id.
const char* GetVendorIdentifier();
// The vendor identifier, taken once.
const char* GetUniqueDeviceIdentifier();

// uname: node name, system name, release, machine.
const char* GetDeviceName();
const char* GetSystemName();
const char* GetSystemVersion();
const char* GetDeviceModel();
// "<system name> <system version>" ("Linux 6.1.0-18-amd64"); a part the system does not give is
// empty.
std::string GetOperatingSystemText();

// Processors online; -1 when the system does not say. A positive count is read once.
int32_t GetProcessorCount();

// Physical memory in MiB (the page count times the page size; else the pages the virtual-memory
// statistics report); 0 when neither says. Read once.
int32_t GetPhysicalMemoryMB();

// The two player switches that each refuse multithreaded rendering (both off at start); allowed
// while neither is set.
void SetMultithreadedRenderingSwitches(bool disabledByPlayer, bool disabledByDevice);
bool IsMultithreadedRenderingAllowed();

// The user's language as a language tag ("en", "en-GB", "pt-BR") from the locale variables
// (LC_ALL, LC_MESSAGES, then LANG); null for the C/POSIX locale or when none is set.
const char* GetSystemLanguage();

// Device generation of the current model identifier (0 for a model the tables do not know; not
// cached, so asked again), whether it is a large tablet, and its screen's dots per inch.
int32_t GetDeviceGeneration();
bool IsIPadPro();
float GetScreenDPI();

// The tables behind the three above, for a given model identifier or generation.
int32_t GetDeviceGenerationForModel(const char* model);
float GetScreenDPIForGeneration(int32_t generation);

} // namespace Mirel::Host
