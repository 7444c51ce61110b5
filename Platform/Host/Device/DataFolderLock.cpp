#include "Platform/Host/Device/DataFolderLock.h"

#include "Platform/Host/Device/DeviceInfo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace Mirel::Host
{
namespace
{
constexpr const char* kLockFileName = "player.lock";

// The lock file's descriptor while this process holds the lock: never closed, so the lock lasts as
// long as the process.
int g_LockDescriptor = -1;

// The holder's process id as it wrote it, or empty.
std::string HolderOf(int fd)
{
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0)
        return {};
    std::string_view id(text, size_t(got));
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.remove_suffix(1);
    for (const char c : id)
        if (c < '0' || c > '9')
            return {};
    return std::string(id);
}
} // namespace

bool LockDataFolderAt(const std::string& folder, std::string& error)
{
    if (g_LockDescriptor >= 0)
        return true;
    const std::string path = folder + "/" + kLockFileName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        error = "Cannot make the lock file '" + path + "' of the data folder: " + std::strerror(errno);
        return false;
    }
    int result;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
    {
    }
    if (result != 0)
    {
        const int failure = errno;
        const std::string holder = failure == EWOULDBLOCK ? HolderOf(fd) : std::string();
        ::close(fd);
        if (failure != EWOULDBLOCK)
        {
            error = "Cannot lock the data folder '" + folder + "': " + std::strerror(failure);
            return false;
        }
        error = "Another Mirel player" + (holder.empty() ? std::string() : " (process " + holder + ")") +
                " is running on the data folder '" + folder + "'; only one can use it at a time";
        return false;
    }
    // The holder's id, for the message of a second start; the lock does not depend on it.
    const std::string id = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0)
    {
        const ssize_t wrote = ::pwrite(fd, id.data(), id.size(), 0);
        (void)wrote;
    }
    g_LockDescriptor = fd;
    return true;
}

bool LockDataFolder(std::string& error)
{
    const char* folder = GetDataFolderPath();
    if (folder == nullptr)
    {
        error = "There is no data folder: neither XDG_DATA_HOME nor HOME names a usable folder";
        return false;
    }
    return LockDataFolderAt(folder, error);
}
} // namespace Mirel::Host
