#pragma once

// Runs this test program once more, in a process of its own, with `variable`=1 in its environment
// and only `test` selected, and returns the 16 characters it printed after `prefix` (empty when it
// printed none). Its exit status must be 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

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
