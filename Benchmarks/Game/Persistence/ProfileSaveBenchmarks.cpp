// Saving a profile of 300 levels as the game saves it (the profile's serializer, then the store's
// atomic replace under the name's lock: a new hidden file beside the profile written and flushed to
// the disk, exchanged with the profile, the replaced one renamed to the kept copy and the folder
// flushed) against writing the same bytes over the file in place with write and fsync. Both write
// into the same folder of the persistent data path.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/GameAssembly.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using namespace Game::Persistence;
using SR::Ref;

constexpr int kLevels = 300;

Ref<String> Text(const std::string& text)
{
    return Ref<String>(String::New(text.c_str(), text.size()));
}

struct Fixture
{
    Ref<PlayerProfile> profile;
    Ref<ProfileSerializer> serializer;
    Ref<ProfileStore> store;
    std::string referencePath;
    int32_t bytes = 0;
};

Ref<ProfileModel> MakeProfile()
{
    Ref<ProfileModel> model = SR::New<ProfileModel>();
    model->currency->Set(12345);
    for (int group = 0; group < 10; ++group)
    {
        Ref<LevelGroupRecord> record = SR::New<LevelGroupRecord>();
        record->id = Text("pack" + std::to_string(group));
        model->levelGroups->Add(record);
    }
    for (int i = 0; i < kLevels; ++i)
    {
        Ref<LevelRecord> level = SR::New<LevelRecord>();
        level->id = Text("level-" + std::to_string(i));
        level->secondaryId = Text("pack" + std::to_string(i / 30) + "/" + std::to_string(i % 30));
        level->stars = i % 4;
        level->completions = i % 7;
        Ref<BridgeSlotRecord> slot = SR::New<BridgeSlotRecord>();
        slot->id = Text("3f2a9c1e-0d4b-4e8a-9b7c-" + std::to_string(100000000000 + i));
        slot->name = Text("Current");
        slot->modifiedTicks = 638000000000000000 + i;
        level->currentBridge = slot;
        model->levels->Add(level);
    }
    for (int i = 0; i < 20; ++i)
    {
        Ref<NamedFlagRecord> flag = SR::New<NamedFlagRecord>();
        flag->key = Text("tutorial-" + std::to_string(i));
        flag->value = i % 2 == 0;
        model->namedFlags->Add(flag);
    }
    return model;
}

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        static char folder[] = "/tmp/mirel-profile-bench-XXXXXX";
        if (mkdtemp(folder) != nullptr)
        {
            setenv("XDG_DATA_HOME", folder, 1);
            std::atexit([] { std::filesystem::remove_all(folder); });
        }
        StartScriptAPIBenchmarkProcess("Profile Benchmarks");
        Game::RegisterGameAssembly();
        SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), Game::kGameAssemblyName);
        Fixture f;
        // An inactive object: the components are never woken, so nothing injects or loads.
        ::GameObject& gameObject = CreateGameObjectFromScript("Profile");
        Ref<MirelEngine::GameObject> made(static_cast<MirelEngine::GameObject*>(ObjectToScriptingObject(&gameObject)));
        made->SetActive(false);
        f.serializer = SR::RefCast<ProfileSerializer>(made->AddComponent(SR::TypeOf<ProfileSerializer>()));
        f.store = SR::RefCast<ProfileStore>(made->AddComponent(SR::TypeOf<ProfileStore>()));
        f.profile = SR::RefCast<PlayerProfile>(made->AddComponent(SR::TypeOf<PlayerProfile>()));
        f.profile->model = MakeProfile();
        SR::RuntimeApiGCHandleNew(f.serializer.Get(), true);
        SR::RuntimeApiGCHandleNew(f.store.Get(), true);
        SR::RuntimeApiGCHandleNew(f.profile.Get(), true);
        f.referencePath = ProfileStore::GetProfilePath()->ToUTF8() + ".reference";
        Ref<ByteArray> bytes;
        if (f.profile->TrySerialize(f.serializer, bytes))
            f.bytes = bytes->GetLength();
        return f;
    }();
    return fixture;
}

// The profile's bytes, or false with the benchmark skipped.
bool SerializeOnce(Fixture& f, benchmark::State& state, Ref<ByteArray>& bytes)
{
    if (f.bytes != 0 && f.profile->TrySerialize(f.serializer, bytes))
        return true;
    state.SkipWithError("the profile does not serialize");
    return false;
}

// The reference: the bytes written over the file in place (created by the first round, truncated
// and rewritten by every later one) and flushed to the disk.
bool WriteInPlace(const std::string& path, const std::string& bytes)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool written =
        file >= 0 && ::write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(file) == 0;
    if (file >= 0)
        ::close(file);
    return written;
}

void BM_ProfileSave(benchmark::State& state)
{
    Fixture& f = GetFixture();
    Ref<ByteArray> bytes;
    if (!SerializeOnce(f, state, bytes))
        return;
    // The reference writes what the profile writes.
    const std::string reference(bytes->Data(), bytes->Data() + bytes->GetLength());
    bool failed = false;
    BenchmarkComparison comparison(state, {.ours = "serialize_atomic_replace", .reference = "write_fsync",
                                           .unitsPerRound = 1, .unit = BenchmarkUnit::kMicroseconds});
    // Where our time goes: the serialization alone, and the atomic replace of ready bytes.
    const int serializeOnly = comparison.AddReference("serialize_only");
    const int replaceOnly = comparison.AddReference("atomic_replace_only");
    for (auto _ : state)
    {
        comparison.TimeOurs([&] {
            Ref<ByteArray> written;
            if (!f.profile->TrySerialize(f.serializer, written))
                failed = true;
            else
                f.store->Write(written);
        });
        comparison.TimeReference([&] { failed |= !WriteInPlace(f.referencePath, reference); });
        comparison.TimeReference(
            [&] {
                Ref<ByteArray> written;
                failed |= !f.profile->TrySerialize(f.serializer, written);
                benchmark::DoNotOptimize(written.Get());
            },
            serializeOnly);
        comparison.TimeReference([&] { f.store->Write(bytes); }, replaceOnly);
    }
    comparison.Report();
    if (failed)
        state.SkipWithError("a save failed");
    state.counters["profile_bytes"] = double(f.bytes);
}
BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The atomic replace's floor, step by step, in plain calls on ready bytes beside the same
// reference: writing over a kept hidden copy, its fsync, the exchange with the target and the
// folder's fsync, each timed on its own, and the store's replace in the same iterations. The same
// steps with a new temporary file each time, renamed over the target (which frees the old file's
// blocks), are the floor of the store's way, which never writes a file a reader may hold; what the
// store costs above them is its lock and its own overhead.
void BM_ProfileSaveSteps(benchmark::State& state)
{
    Fixture& f = GetFixture();
    Ref<ByteArray> bytes;
    if (!SerializeOnce(f, state, bytes))
        return;
    const std::string reference(bytes->Data(), bytes->Data() + bytes->GetLength());
    const std::string target = ProfileStore::GetProfilePath()->ToUTF8() + ".steps";
    const std::string folder = std::filesystem::path(target).parent_path().string();
    const std::string temporary = folder + "/." + std::filesystem::path(target).filename().string() + ".tmp";
    const std::string freshTarget = target + ".fresh";
    const std::string freshTemporary = temporary + ".fresh";
    using Clock = std::chrono::steady_clock;
    double openWrite = 0;
    double fsyncFile = 0;
    double exchange = 0;
    double fsyncFolder = 0;
    bool failed = false;
    // The four steps: the hidden file is opened (made on the first round) or made new, written,
    // flushed, swapped with or renamed over the target, and the folder flushed.
    const auto replace = [&](const std::string& hidden, const std::string& into, int openFlags, bool swap,
                             bool timed) {
        const Clock::time_point start = Clock::now();
        const int file = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | openFlags, 0666);
        failed |= file < 0 || ::pwrite(file, reference.data(), reference.size(), 0) != ssize_t(reference.size());
        const Clock::time_point written = Clock::now();
        failed |= file < 0 || ::fsync(file) != 0;
        if (file >= 0)
            ::close(file);
        const Clock::time_point flushed = Clock::now();
        if (!swap || ::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, into.c_str(), RENAME_EXCHANGE) != 0)
            failed |= ::rename(hidden.c_str(), into.c_str()) != 0;
        const Clock::time_point renamed = Clock::now();
        const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        failed |= directory < 0 || ::fsync(directory) != 0;
        if (directory >= 0)
            ::close(directory);
        const Clock::time_point done = Clock::now();
        if (!timed)
            return;
        openWrite += std::chrono::duration<double>(written - start).count();
        fsyncFile += std::chrono::duration<double>(flushed - written).count();
        exchange += std::chrono::duration<double>(renamed - flushed).count();
        fsyncFolder += std::chrono::duration<double>(done - renamed).count();
    };
    // The first two rounds make the target and the kept copy.
    replace(temporary, target, 0, true, false);
    replace(temporary, target, 0, true, false);
    BenchmarkComparison comparison(state, {.ours = "four_steps", .reference = "write_fsync", .unitsPerRound = 1,
                                           .unit = BenchmarkUnit::kMicroseconds});
    const int storeWrite = comparison.AddReference("store_write");
    const int freshRename = comparison.AddReference("four_steps_new_file");
    for (auto _ : state)
    {
        comparison.TimeOurs([&] { replace(temporary, target, 0, true, true); });
        comparison.TimeReference([&] { failed |= !WriteInPlace(f.referencePath, reference); });
        comparison.TimeReference([&] { f.store->Write(bytes); }, storeWrite);
        comparison.TimeReference([&] { replace(freshTemporary, freshTarget, O_EXCL | O_TRUNC, false, false); },
                                 freshRename);
    }
    comparison.Report();
    const double perRound = 1e6 / double(state.iterations());
    state.counters["step_open_write_us"] = openWrite * perRound;
    state.counters["step_fsync_file_us"] = fsyncFile * perRound;
    state.counters["step_exchange_us"] = exchange * perRound;
    state.counters["step_fsync_folder_us"] = fsyncFolder * perRound;
    if (failed)
        state.SkipWithError("a step failed");
}
BENCHMARK(BM_ProfileSaveSteps)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
} // namespace
