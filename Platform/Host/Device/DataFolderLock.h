#pragma once

#include <string>

// One player at a time on a data folder: two would each write the profile, the bridges and the
// achievements over the other's. The lock is an exclusive advisory lock (flock) on the file
// "player.lock" in the data folder, held from the start of the process to its end; the system lets
// it go when the process ends, however it ends, so a crashed player never leaves a folder locked.
namespace Mirel::Host
{
// Takes the lock on the data folder (GetDataFolderPath), once per process. False and a message for
// the player when another process holds it (naming that process when it wrote its id) or the lock
// file cannot be made. A later call answers as the first did.
bool LockDataFolder(std::string& error);
// The same on a folder of the caller's own (tests).
bool LockDataFolderAt(const std::string& folder, std::string& error);
} // namespace Mirel::Host
