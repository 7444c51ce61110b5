#include "Tests/Game/Levels/LevelTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace level_test
{
namespace SR = Mirel::ScriptRuntime;

bool LevelsDouble::FirstLevelStartsDriving(Ref<System::String> name)
{
    askedFor = name;
    return startsDriving && !name.IsNull() && !sceneName.IsNull() && name->ToUTF8() == sceneName->ToUTF8();
}

void TransitionProbe::ResetRun()
{
    RunLog().push_back("ResetRun");
}

void TransitionProbe::OtherStep()
{
    RunLog().push_back("OtherStep");
}

std::vector<std::string>& RunLog()
{
    static std::vector<std::string> log;
    return log;
}

void RegisterLevelTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<PendingRequestDouble>(image);
    SR::RegisterClass<LevelsDouble>(image);
    SR::RegisterClass<TransitionProbe>(image);
}
} // namespace level_test
