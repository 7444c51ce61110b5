/*
 * Ties the application's quit and pause notifications to one save path. Enabling subscribes the
 * two handlers bound in the constructor, and an accepted event ends in SaveNow, which turns the
 * profile into bytes and hands them to the store. The subscription outlasts disabling and ends
 * when the component is destroyed.
 */
#include "Game/Levels/Startup/ProfileAutoSaver.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"

#include <string>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

ProfileAutoSaver::ProfileAutoSaver() : InjectableBehaviour()
{
    Ref<ProfileAutoSaver> self(this);
    quitHandler = Levels::GameStartup::StartHandler::Bind<&ProfileAutoSaver::OnQuit>(self);
    pauseHandler = Levels::GameStartup::PauseHandler::Bind<&ProfileAutoSaver::OnPause>(self);
}

Ref<Tarnwell::DependencySet> ProfileAutoSaver::DeclareDependencies()
{
    Ref<ProfileAutoSaver> self(this);
    return Combine5(InjectWithFallback<Levels::GameStartup>(self, startup, nullptr, false),
                    Inject<ProfileSerializer>(self, serializer), Inject<ProfileStore>(self, store),
                    Inject<PlayerProfile>(self, profile), InjectWithFallback<CloudSync>(self, cloudSync, nullptr, false));
}

void ProfileAutoSaver::OnEnableEx()
{
    // A non-null subscribedTo marks the handlers as attached. Without this test, enabling the
    // component again would add them twice and save twice for one event.
    if (!subscribedTo.IsNull() || startup.IsNull())
        return;
    startup->add_QuitNotification(quitHandler);
    startup->add_PauseNotification(pauseHandler);
    subscribedTo = startup;
}

void ProfileAutoSaver::OnDestroyEx()
{
    // Removal goes through subscribedTo rather than startup, because that is the object the
    // handlers were added to.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(subscribedTo.Get())))
    {
        subscribedTo->remove_QuitNotification(quitHandler);
        subscribedTo->remove_PauseNotification(pauseHandler);
    }
    subscribedTo = nullptr;
}

void ProfileAutoSaver::OnQuit()
{
    SaveNow();
}

void ProfileAutoSaver::OnPause(bool paused)
{
    if (paused && CloudSync::AllowsPauseSave(cloudSync))
        SaveNow();
}

bool ProfileAutoSaver::SaveNow()
{
    Ref<ByteArray> bytes;
    if (!profile->TrySerialize(serializer, bytes))
        return false;
    // A managed exception from the write becomes a log line and false, so it does not escape into
    // the quit or pause notification.
    try
    {
        store->Write(bytes);
    }
    catch (const SR::ManagedException& failure)
    {
        Ref<System::String> message = failure.GetException()->get_Message();
        // An exception without a message is logged by its class name, so the line still tells what
        // failed.
        std::string text =
            std::string(kWriteFailedPrefix) +
            (message.IsNull() ? std::string(failure.GetException()->GetRuntimeClass()->name) : message->ToUTF8());
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(text.c_str(), text.size())));
        return false;
    }
    return true;
}

} // namespace Game::Persistence
