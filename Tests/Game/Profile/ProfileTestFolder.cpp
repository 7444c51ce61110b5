#include "Tests/Game/Profile/ProfileTestFolder.h"

#include "ScriptAPI/Core/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace profile_test
{
std::string UsePersistentFolder()
{
    static const std::string base = [] {
        char pattern[] = "/tmp/mirel-profile-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        setenv("XDG_DATA_HOME", pattern, 1);
        // Removed with everything in it when the process ends.
        std::atexit([] { std::filesystem::remove_all(base); });
        return std::string(pattern);
    }();
    const std::string path = MirelEngine::Application::get_persistentDataPath()->ToUTF8();
    EXPECT_EQ(path.rfind(base, 0), 0u) << path;
    return path;
}

void ClearPersistentFolder()
{
    const std::string root = UsePersistentFolder();
    for (const auto& entry : std::filesystem::directory_iterator(root))
        std::filesystem::remove_all(entry.path());
}
} // namespace profile_test
