/*
 * Gives the process one temporary data folder and empties it on request. UsePersistentFolder calls
 * TestFolder before it asks Application for the path, because XDG_DATA_HOME must be set by then.
 */
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include "ScriptAPI/Core/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace profile_test
{
namespace
{
const std::string& TestFolder()
{
    static const std::string base = [] {
        char pattern[] = "/tmp/mirel-profile-XXXXXX";
        // mkdtemp fills in the X's in place, so the array then holds the real folder name.
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        setenv("XDG_DATA_HOME", pattern, 1);
        // Removed with everything in it when the process ends.
        std::atexit([] { std::filesystem::remove_all(TestFolder()); });
        return std::string(pattern);
    }();
    return base;
}

// The folder itself or a folder below it: a bare prefix would also take "<folder>-other".
bool LiesWithin(const std::string& path, const std::string& folder)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}
} // namespace

std::string UsePersistentFolder()
{
    const std::string& base = TestFolder();
    const std::string path = MirelEngine::Application::get_persistentDataPath()->ToUTF8();
    // A failed expectation does not stop the function, so a wrong path is still returned;
    // ClearFolderWithin checks again before it deletes.
    EXPECT_TRUE(LiesWithin(path, base)) << path << " is not inside " << base;
    return path;
}

bool ClearFolderWithin(const std::string& folder, const std::string& base)
{
    if (!LiesWithin(folder, base))
    {
        ADD_FAILURE() << "not emptying " << folder << ": it is not inside the test folder " << base;
        return false;
    }
    std::error_code failure;
    // A folder that cannot be opened sets the error code and gives an empty loop.
    for (const auto& entry : std::filesystem::directory_iterator(folder, failure))
        std::filesystem::remove_all(entry.path(), failure);
    return true;
}

void ClearPersistentFolder()
{
    ClearFolderWithin(UsePersistentFolder(), TestFolder());
}
} // namespace profile_test
