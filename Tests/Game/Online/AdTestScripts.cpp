/*
 * Keeps one process-wide list of recorded calls, which every RecordingAdProvider appends to
 * through Record and TakeTrace hands over whole.
 */
#include "Tests/Game/Online/AdTestScripts.h"

namespace ad_test
{
std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

std::vector<std::string> TakeTrace()
{
    std::vector<std::string> taken;
    // Swapping with the new vector leaves the shared trace empty, so the next take returns only
    // later calls.
    taken.swap(Trace());
    return taken;
}

Ref<Game::Online::AdProviderFeatures> RecordingAdProvider::GetFeatures()
{
    return Mirel::ScriptRuntime::New<Game::Online::AdProviderFeatures>();
}

void RecordingAdProvider::Record(const std::string& operation, const Ref<System::String>& placement)
{
    std::string line = (label.IsNull() ? std::string("?") : label->ToUTF8()) + " " + operation;
    if (!placement.IsNull())
        line += " " + placement->ToUTF8();
    Trace().push_back(line);
}

void RegisterAdTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<RecordingAdProvider>(image);
}
} // namespace ad_test
