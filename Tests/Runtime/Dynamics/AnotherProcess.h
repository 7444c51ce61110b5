#pragma once

// Runs this test program once more, in a process of its own, with `variable`=1 in its environment
// and only `test` selected, and returns the 16 characters it printed after `prefix` (empty when it
// printed none). Its exit status must be 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

inline std::string PrintedByAnotherProcess(const char* variable, const char* test, const char* prefix)
{
    const std::string command = std::string(variable) + "=1 /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=" + test + " 2>/dev/null";
    FILE* other = popen(command.c_str(), "r");
    EXPECT_NE(other, nullptr);
    if (other == nullptr)
        return {};
    char line[256];
    std::string printed;
    const size_t length = std::strlen(prefix);
    while (std::fgets(line, sizeof(line), other) != nullptr)
    {
        if (std::strncmp(line, prefix, length) == 0)
            printed = std::string(line + length, 16);
    }
    EXPECT_EQ(pclose(other), 0);
    return printed;
}

// Runs this test program once more, in a process of its own, with the given assignments
// ("NAME=value NAME=value") in its environment and only `test` selected, and returns the lines it
// printed, without their line ends. Its exit status must be 0.
inline std::vector<std::string> LinesPrintedByAnotherProcess(const std::string& assignments, const char* test)
{
    const std::string command =
        assignments + " /proc/" + std::to_string(getpid()) + "/exe --gtest_filter=" + test + " 2>/dev/null";
    FILE* other = popen(command.c_str(), "r");
    EXPECT_NE(other, nullptr);
    if (other == nullptr)
        return {};
    std::vector<std::string> lines;
    std::string line;
    char chunk[256];
    while (std::fgets(chunk, sizeof(chunk), other) != nullptr)
    {
        line += chunk;
        if (!line.empty() && line.back() == '\n')
        {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    EXPECT_EQ(pclose(other), 0) << command;
    return lines;
}
