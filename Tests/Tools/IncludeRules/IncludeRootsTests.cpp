// The build's include roots hold the layers in the compiler: a unit compiled with the flags of its
// own target cannot even find a header of a layer it may not include. Each case takes the real
// compile command of one unit from the build's compile_commands.json and compiles, in its place, a
// probe that includes one header; the control case shows the command itself works.
#include "Tests/TestSupport/TestHelpers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The command that compiles `source` (a path from the source root) in this build, with the unit
// replaced by `probe` and only its syntax checked; empty when the build has no such unit.
std::string ProbeCommand(const std::string& source, const fs::path& probe)
{
    std::ifstream in(fs::path(MIREL_BUILD_DIR) / "compile_commands.json");
    const nlohmann::json commands = nlohmann::json::parse(in, nullptr, false);
    if (!commands.is_array())
        return {};
    const std::string file = std::string(MIREL_SOURCE_DIR) + "/" + source;
    for (const nlohmann::json& entry : commands)
    {
        if (entry.value("file", "") != file)
            continue;
        std::string command = entry.value("command", "");
        // "... -o <object> -c <source>": neither an object nor a dependency file is written.
        const size_t output = command.find(" -o ");
        const size_t unit = command.rfind(" -c ");
        if (output == std::string::npos || unit == std::string::npos || unit < output)
            return {};
        command = command.substr(0, output) + " -fsyntax-only " + probe.string();
        return "cd '" + entry.value("directory", "") + "' && " + command + " 2>&1";
    }
    return {};
}

struct Compiled
{
    int status = -1;
    std::string output;
};

Compiled CompileProbe(const std::string& command)
{
    Compiled result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, read);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
} // namespace

TEST(IncludeRoots, AUnitFindsOnlyTheHeadersItsLayerMayInclude)
{
    struct Case
    {
        const char* unit;     // whose compile command is used
        const char* included; // what the probe includes in its place
        bool found;
    };
    const Case cases[] = {
        // Control: the unit's own layer and the layers below it.
        {"Runtime/Core/Diagnostics/Log.cpp", "Runtime/Core/Diagnostics/Log.h", true},
        {"ScriptAPI/Core/Application.cpp", "Platform/ScriptRuntime/CoreClasses.h", true},
        // The engine never includes the game; scripts never include the engine.
        {"Runtime/Core/Diagnostics/Log.cpp", "Game/GameAssembly.h", false},
        {"ScriptAPI/Core/Application.cpp", "Runtime/Dynamics/Rigidbody.h", false},
        // A lower engine layer does not see a higher one.
        {"Runtime/Core/Diagnostics/Log.cpp", "Runtime/BaseClasses/GameObjects/GameObject.h", false},
    };
    const fs::path folder = fs::temp_directory_path() / ("mirel-include-roots-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path probe = folder / "Probe.cpp";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.unit) + " including " + c.included);
        ASSERT_TRUE(fs::exists(fs::path(MIREL_SOURCE_DIR) / c.included));
        std::ofstream(probe) << "#include \"" << c.included << "\"\n";
        const std::string command = ProbeCommand(c.unit, probe);
        ASSERT_FALSE(command.empty()) << "no compile command for the unit";
        const Compiled compiled = CompileProbe(command);
        if (c.found)
        {
            EXPECT_EQ(compiled.status, 0) << compiled.output;
        }
        else
        {
            EXPECT_NE(compiled.status, 0);
            // GCC's words, then clang's.
            const std::string name = c.included;
            EXPECT_TRUE(Contains(compiled.output, name + ": No such file or directory") ||
                        Contains(compiled.output, "'" + name + "' file not found"))
                << compiled.output;
        }
    }
    fs::remove_all(folder);
}
