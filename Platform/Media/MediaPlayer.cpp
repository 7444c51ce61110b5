#include "Platform/Media/MediaPlayer.h"

#include "Platform/Host/HostApplication.h"

#include <algorithm>

namespace Mirel::Media
{
const char* const kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

namespace
{
std::vector<Player*>& LivePlayers()
{
    static std::vector<Player*> players;
    return players;
}
} // namespace

MediaTime PlayerItem::GetDuration() const
{
    return m_Status == PlayerItemStatus::ReadyToPlay ? m_Asset->GetDuration() : MediaTime{};
}

void PlayerItem::AddStatusObserver(const void* owner, std::function<void(PlayerItemStatus)> observer, bool initial)
{
    m_StatusObservers.push_back({owner, observer});
    if (initial)
        observer(m_Status);
}

void PlayerItem::AddDidPlayToEndObserver(const void* owner, std::function<void()> observer)
{
    m_EndObservers.push_back({owner, std::move(observer)});
}

void PlayerItem::RemoveObservers(const void* owner)
{
    m_StatusObservers.erase(std::remove_if(m_StatusObservers.begin(), m_StatusObservers.end(),
                                           [owner](const StatusObserver& o) { return o.owner == owner; }),
                            m_StatusObservers.end());
    m_EndObservers.erase(std::remove_if(m_EndObservers.begin(), m_EndObservers.end(),
                                        [owner](const EndObserver& o) { return o.owner == owner; }),
                         m_EndObservers.end());
}

void PlayerItem::AttachedToPlayer()
{
    if (m_Attached)
        return;
    m_Attached = true;
    Host::DispatchToMainQueue([weak = weak_from_this()] {
        std::shared_ptr<PlayerItem> item = weak.lock();
        if (item == nullptr)
            return;
        if (item->m_Asset->IsPlayable())
            item->SetStatus(PlayerItemStatus::ReadyToPlay, {});
        else
            item->SetStatus(PlayerItemStatus::Failed, "The operation could not be completed");
    });
}

void PlayerItem::SetStatus(PlayerItemStatus status, std::string error)
{
    m_Status = status;
    m_Error = std::move(error);
    // Walked over a copy: an observer may remove itself or others.
    const std::vector<StatusObserver> observers = m_StatusObservers;
    std::shared_ptr<PlayerItem> keep = shared_from_this();
    for (const StatusObserver& o : observers)
        o.observer(status);
}

void PlayerItem::PlayedToEnd()
{
    const std::vector<EndObserver> observers = m_EndObservers;
    std::shared_ptr<PlayerItem> keep = shared_from_this();
    for (const EndObserver& o : observers)
        o.observer();
}

Player::Player(std::shared_ptr<PlayerItem> item, MediaClock& clock) : m_Item(std::move(item)), m_Clock(&clock)
{
    m_AnchorClock = m_Clock->Now();
    if (m_Item != nullptr)
        m_Item->AttachedToPlayer();
    LivePlayers().push_back(this);
}

Player::~Player()
{
    std::vector<Player*>& players = LivePlayers();
    players.erase(std::remove(players.begin(), players.end(), this), players.end());
}

double Player::ItemSeconds() const
{
    double seconds = m_AnchorItemSeconds + m_Rate * (m_Clock->Now() - m_AnchorClock);
    if (m_Item != nullptr)
    {
        const MediaTime duration = m_Item->GetDuration();
        if (duration.IsValid())
            seconds = std::min(seconds, duration.Seconds());
    }
    return std::max(seconds, 0.0);
}

void Player::SetRate(float rate)
{
    m_AnchorItemSeconds = ItemSeconds();
    m_AnchorClock = m_Clock->Now();
    m_Rate = rate;
    if (rate != 0.0f)
        m_Ended = false;
}

MediaTime Player::GetCurrentTime()
{
    Update();
    return MakeMediaTimeWithSeconds(ItemSeconds(), kTimescale);
}

void Player::Seek(const MediaTime& time)
{
    m_AnchorItemSeconds = std::max(time.Seconds(), 0.0);
    m_AnchorClock = m_Clock->Now();
    m_Ended = false;
}

void Player::ReplaceCurrentItem(std::shared_ptr<PlayerItem> item)
{
    m_Item = std::move(item);
    m_AnchorItemSeconds = 0.0;
    m_AnchorClock = m_Clock->Now();
    m_Ended = false;
    if (m_Item != nullptr)
        m_Item->AttachedToPlayer();
    if (m_CurrentItemObserver)
        m_CurrentItemObserver(m_Item.get());
}

void Player::SetCurrentItemObserver(std::function<void(PlayerItem*)> observer)
{
    m_CurrentItemObserver = std::move(observer);
    if (m_CurrentItemObserver)
        m_CurrentItemObserver(m_Item.get());
}

void Player::Update()
{
    if (m_Ended || m_Rate == 0.0f || m_Item == nullptr)
        return;
    const MediaTime duration = m_Item->GetDuration();
    if (!duration.IsValid() || ItemSeconds() < duration.Seconds())
        return;
    SetRate(0.0f);
    m_Ended = true;
    std::shared_ptr<PlayerItem> item = m_Item;
    item->PlayedToEnd();
}

void UpdatePlayers()
{
    // Over a copy: an end observer may destroy its player.
    const std::vector<Player*> players = LivePlayers();
    for (Player* player : players)
        if (std::find(LivePlayers().begin(), LivePlayers().end(), player) != LivePlayers().end())
            player->Update();
}
} // namespace Mirel::Media
