#pragma once

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaTime.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The media player and the movie items it plays on a media clock.

namespace Mirel::Media
{
enum class PlayerItemStatus
{
    Unknown = 0,
    ReadyToPlay = 1,
    Failed = 2,
};

// The movie a player plays: its status goes from unknown to ready (or failed, when the asset is
// not playable) on the main queue after a player takes it, and it tells its observers of that and
// of playing to its end. Observers are keyed by owner so that one removal drops all of an owner's.
// Main thread.
class PlayerItem : public std::enable_shared_from_this<PlayerItem>
{
public:
    explicit PlayerItem(std::shared_ptr<Asset> asset) : m_Asset(std::move(asset)) {}

    const std::shared_ptr<Asset>& GetAsset() const { return m_Asset; }
    PlayerItemStatus GetStatus() const { return m_Status; }
    const std::string& GetError() const { return m_Error; }
    MediaTime GetDuration() const;

    // With initial, the observer hears the current status at once.
    void AddStatusObserver(const void* owner, std::function<void(PlayerItemStatus)> observer, bool initial);
    void AddDidPlayToEndObserver(const void* owner, std::function<void()> observer);
    void RemoveObservers(const void* owner);

    // The volume of each audio track from time zero; the list is empty without an audio mix.
    void SetAudioMixVolumes(std::vector<float> volumes) { m_AudioMixVolumes = std::move(volumes); }
    const std::vector<float>& GetAudioMixVolumes() const { return m_AudioMixVolumes; }

    // The player that took the item: the status settles on the next main-queue turn.
    void AttachedToPlayer();
    void PlayedToEnd();

private:
    void SetStatus(PlayerItemStatus status, std::string error);

    std::shared_ptr<Asset> m_Asset;
    PlayerItemStatus m_Status = PlayerItemStatus::Unknown;
    std::string m_Error;
    bool m_Attached = false;
    std::vector<float> m_AudioMixVolumes;
    struct StatusObserver
    {
        const void* owner;
        std::function<void(PlayerItemStatus)> observer;
    };
    struct EndObserver
    {
        const void* owner;
        std::function<void()> observer;
    };
    std::vector<StatusObserver> m_StatusObservers;
    std::vector<EndObserver> m_EndObservers;
};

// Plays one item at a time on a media clock: the time runs at the rate from where it was set,
// stops at the item's end (rate 0, the item's end observers told once) and seeks at once. Update
// looks for the end; the shell calls UpdatePlayers every frame and a player's time query looks
// too. Main thread.
class Player
{
public:
    explicit Player(std::shared_ptr<PlayerItem> item, MediaClock& clock = GetSystemMediaClock());
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    float GetRate() const { return m_Rate; }
    void SetRate(float rate);
    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    MediaTime GetCurrentTime();
    void Seek(const MediaTime& time);

    const std::shared_ptr<PlayerItem>& GetCurrentItem() const { return m_Item; }
    void ReplaceCurrentItem(std::shared_ptr<PlayerItem> item);
    // Hears the current item now and at every change.
    void SetCurrentItemObserver(std::function<void(PlayerItem*)> observer);

    bool allowsExternalPlayback = true;
    float volume = 1.0f;

    void Update();
    // The clock the player runs on (tests put a manual one in).
    MediaClock& GetClock() const { return *m_Clock; }

    // Seconds per time unit of the player's times.
    static constexpr int32_t kTimescale = 600;

private:
    double ItemSeconds() const;

    std::shared_ptr<PlayerItem> m_Item;
    MediaClock* m_Clock;
    float m_Rate = 0.0f;
    double m_AnchorItemSeconds = 0.0;
    double m_AnchorClock = 0.0;
    bool m_Ended = false;
    std::function<void(PlayerItem*)> m_CurrentItemObserver;
};

// The shared audio session's route change (headphones in or out), posted on the default centre.
extern const char* const kAudioSessionRouteChangeNotification;

// Every live player's Update, in the order they were made.
void UpdatePlayers();
} // namespace Mirel::Media
