// Replays a fuzz target's corpus as an ordinary test: every file below the folders (or the files)
// named on the command line goes once through the target's entry. A crash or sanitizer report
// fails the run.
#include "Fuzz/FuzzTarget.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A target's own set-up, as libFuzzer would run it; targets without one get the runtime only.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace
{
bool Replay(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
    {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // A copy of exactly the file's size, so that reads past the end are caught by the sanitizers.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.data(), input.size());
    return true;
}
}

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
    {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    else
    {
        fuzz::StartRuntime(&argc, &argv, fuzz::kLogPrinted);
    }

    int replayed = 0;
    int failed = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path root(argv[i]);
        if (std::filesystem::is_directory(root))
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            {
                if (!entry.is_regular_file())
                    continue;
                Replay(entry.path()) ? ++replayed : ++failed;
            }
        }
        else
        {
            Replay(root) ? ++replayed : ++failed;
        }
    }
    std::printf("%d passed, %d failed\n", replayed, failed);

    RuntimeCleanup();
    return failed == 0 && replayed > 0 ? 0 : 1;
}
