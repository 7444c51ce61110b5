#pragma once

// The player as a process of its own for the level-run suites: a fresh folder for a run's files,
// and a shell command's exit status, output and captured frame read back.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>

namespace player_process
{
struct PlayerRun
{
    int status = -1;
    std::string log;
    std::string png;
};

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder under the temporary folder, named from `prefix`, removed with the object.
struct RunFolder
{
    explicit RunFolder(const char* prefix)
        : path((std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string()),
          made(mkdtemp(path.data()) != nullptr)
    {
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder()
    {
        std::error_code ignored;
        if (made)
            std::filesystem::remove_all(path, ignored);
    }

    std::string path;
    bool made;
};

// Runs `command` through the shell, which sends its output to `out` and its capture to `png`.
inline PlayerRun RunPlayerCommand(const std::string& command, const std::filesystem::path& out,
                                  const std::filesystem::path& png)
{
    const int status = std::system(command.c_str());
    PlayerRun run;
    run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.log = ReadAll(out);
    run.png = ReadAll(png);
    return run;
}
} // namespace player_process
