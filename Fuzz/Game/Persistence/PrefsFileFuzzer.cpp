// The console variant's key/value preferences file through its reader. Whatever the bytes: the read
// either refuses them with a reason or gives values that write a file which reads back to the same
// values and writes the same bytes again.
#include "Fuzz/FuzzTarget.h"
#include "Game/Persistence/KeyValue/XboxPrefsWire.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Game::Persistence::PrefsData;
    using Game::Persistence::XboxPrefsWire;
    PrefsData read;
    if (!XboxPrefsWire::ReadFile(data, size, read).empty())
        return 0;
    const std::vector<uint8_t> file = XboxPrefsWire::WriteFile(read);
    PrefsData again;
    fuzz::Require(XboxPrefsWire::ReadFile(file.data(), file.size(), again).empty());
    fuzz::Require(XboxPrefsWire::WriteFile(again) == file);
    return 0;
}
