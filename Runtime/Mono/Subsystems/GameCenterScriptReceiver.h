#pragma once

#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Network/GameCenterBridge.h"

#include <deque>
#include <functional>

// The script side of the engine's social platform: the bridge's answers become calls, by name, of
// the script platform's entry points (MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform)
// and of a script leaderboard's methods, with the managed records and textures they take.
//
// Scripts run on the calling thread, attached to the script runtime when it is not the main one.
// Textures are engine objects, made on the main thread only: a delivery that carries an image and
// arrives on another thread waits, and every later delivery with it so that the order holds, until
// the main thread next calls or starts a frame. The bridge calls under its lock, one call at a time.
class ScriptGameCenterReceiver final : public GameCenterScriptReceiver
{
public:
    void Call(const char* method) override;
    void Call(const char* method, int32_t value) override;
    void Call(const char* method, const GcUserProfileData& record, int32_t index) override;
    void Call(const char* method, const GameCenterImage& image, int32_t index) override;
    void Call(const char* method, const GcAchievementDescriptionData& record, int32_t index) override;
    void Call(const char* method, const std::vector<GcAchievementData>& records) override;
    void Call(const char* method, const std::vector<GcScoreData>& records) override;
    void CallLeaderboard(uintptr_t object, const char* method, const std::vector<GcScoreData>& records) override;
    void CallLeaderboard(uintptr_t object, const char* method, const GcScoreData& record) override;
    void CallLeaderboard(uintptr_t object, const char* method, uint64_t value) override;
    void CallLeaderboard(uintptr_t object, const char* method, const std::string& text) override;
    void SetApplicationFocus(bool focused) override;
    void Log(const std::string& text) override;
    void AttachThread() override;
    void DetachThread() override;
    void OnMainThreadFrame() override;

    // Deliveries still waiting for the main thread.
    size_t GetWaitingCount() const { return m_Waiting.size(); }

private:
    // Runs the delivery now, or queues it behind those waiting; needsMainThread for images.
    void Deliver(bool needsMainThread, std::function<void()> delivery);
    void RunWaiting();

    std::deque<std::function<void()>> m_Waiting;
    ScriptingThread* m_Attached = nullptr;
};

// A texture for scripts from the bridge's image: the image's size, ARGB32 without mip maps, its
// PNG bytes loaded when there are any. Main thread.
ManagedObject* MakeGameCenterTexture(const GameCenterImage& image);

// The player's focus handler, told when a system view takes and gives back the focus.
void SetGameCenterFocusHandler(void (*setFocus)(bool));
// Installs the receiver on first use. Main thread, with the scripts loaded: every request of the
// social platform makes this call before it starts, so no answer can come before the receiver.
void EnsureGameCenterScriptReceiver();
// The receiver goes and the bridge shuts down: answers still in flight are dropped.
void RemoveGameCenterScriptReceiver();
