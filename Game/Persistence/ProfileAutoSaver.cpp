/*
 * Fetches the profile's bytes and hands them to the store, reporting failure as a false result.
 * SaveNow uses the serializer, store and profile without null checks, so it may run only after
 * their injection; startup plays no part in it.
 */
#include "Game/Persistence/ProfileAutoSaver.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

Ref<Tarnwell::DependencySet> ProfileAutoSaver::DeclareDependencies()
{
    Ref<ProfileAutoSaver> self(this);
    return Combine4(InjectWithFallback<Levels::GameStartup>(self, startup, nullptr, false),
                    Inject<ProfileSerializer>(self, serializer), Inject<ProfileStore>(self, store),
                    Inject<PlayerProfile>(self, profile));
}

bool ProfileAutoSaver::SaveNow()
{
    Ref<ByteArray> bytes;
    // Stays outside the try, so an exception raised here, such as the one for a null serializer,
    // reaches the caller.
    if (!profile->TrySerialize(serializer, bytes))
        return false;
    try
    {
        store->Write(bytes);
    }
    catch (const SR::ManagedException& failure)
    {
        // An exception without a message is logged by its class name, so the line still tells what
        // failed.
        Ref<System::String> message = failure.GetException()->get_Message();
        std::string text =
            std::string(kWriteFailedPrefix) +
            (message.IsNull() ? std::string(failure.GetException()->GetRuntimeClass()->name) : message->ToUTF8());
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(text.c_str(), text.size())));
        return false;
    }
    return true;
}

} // namespace Game::Persistence
