#include "Runtime/Player/StandInSystemView.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Services/GameKitStandIn.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Network/GameCenterBridge.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/TextConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <set>
#include <string>

namespace StandInSystemView
{
namespace
{
namespace Kit = Mirel::Services;

// The page is laid out on a screen of 960 x 540 points and scaled to the one there is.
constexpr float kLayoutWidth = 960.0f;
constexpr float kLayoutHeight = 540.0f;
constexpr float kBarHeight = 64.0f;
constexpr float kRowHeight = 52.0f;
constexpr float kMargin = 40.0f;
constexpr float kBannerHeight = 28.0f;

const ColorRGBAf kPage(0.93f, 0.93f, 0.95f, 1.0f);
const ColorRGBAf kBar(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kRule(0.78f, 0.78f, 0.8f, 1.0f);
const ColorRGBAf kText(0.1f, 0.1f, 0.12f, 1.0f);
const ColorRGBAf kDimText(0.42f, 0.42f, 0.45f, 1.0f);
const ColorRGBAf kDone(0.0f, 0.48f, 1.0f, 1.0f);
const ColorRGBAf kTrack(0.84f, 0.84f, 0.86f, 1.0f);
const ColorRGBAf kBanner(0.16f, 0.17f, 0.2f, 0.96f);
const ColorRGBAf kBannerText(1.0f, 1.0f, 1.0f, 1.0f);

// Alignments of the immediate-mode GUI's styles.
constexpr int32_t kMiddleLeft = 3;
constexpr int32_t kMiddleCenter = 4;
constexpr int32_t kMiddleRight = 5;

// The view's own words in the languages the game offers.
struct ViewTexts
{
    // The language's code, which the platform's texts of the game (its achievements' titles) are
    // asked for in.
    const char* language;
    const char* achievements;
    const char* leaderboards;
    const char* done;
    const char* noAchievements;
    const char* completed;
    const char* bannerHeading;
};
constexpr ViewTexts kEnglish{"en", "Achievements", "Leaderboards", "Done", "No achievements yet", "Completed",
                             "Achievement Completed"};
constexpr ViewTexts kGerman{"de", "Erfolge", "Bestenlisten", "Fertig", "Noch keine Erfolge", "Abgeschlossen",
                            "Erfolg errungen"};
// The language preference the game stores as the app's own (a language code such as "de").
constexpr const char* kAppLanguageKey = "chosenLanguage";

// The phone draws its system views in the app's language: the one the app stores as its own
// language preference, else the device's.
const ViewTexts& Texts()
{
    const core::string stored = PlayerPrefs::GetString(kAppLanguageKey);
    const char* system = Mirel::Host::GetSystemLanguage();
    const std::string tag = !stored.empty() ? std::string(stored.c_str()) : system != nullptr ? system : "";
    const bool german = tag.size() >= 2 && (tag[0] == 'd' || tag[0] == 'D') && (tag[1] == 'e' || tag[1] == 'E') &&
                        (tag.size() == 2 || tag[2] == '-' || tag[2] == '_' || tag[2] == '.');
    return german ? kGerman : kEnglish;
}

struct ShownBanner
{
    std::string title;
    float remaining = kBannerSeconds;
};

std::deque<ShownBanner> g_Banners;
// The touches the view took at their start.
std::set<const void*> g_TakenTouches;

float Scale(float width, float height)
{
    return std::min(width / kLayoutWidth, height / kLayoutHeight);
}

// The frame's time for the banners: a run that captures moves by its capture rate, so its frames
// show the same banners on every run.
float FrameSeconds()
{
    const TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return 0.0f;
    if (time->GetCaptureFramerate() > 0)
        return 1.0f / float(time->GetCaptureFramerate());
    return float(std::max(time->GetUnscaledDeltaTime(), 0.0));
}

std::u16string Utf16(const std::string& text)
{
    // The titles are the platform's UTF-8 texts ("Erste Überquerung"); one that is not UTF-8 is
    // shown a code unit a byte rather than not at all.
    std::u16string units(text.size(), u'\0');
    size_t count = 0;
    if (ConvertUTF8ToUTF16(text.data(), text.size(), reinterpret_cast<uint16_t*>(units.data()), &count) && count > 0)
    {
        units.resize(count);
        return units;
    }
    units.clear();
    for (const unsigned char c : text)
        units.push_back(char16_t(c));
    return units;
}

class Painter
{
public:
    Painter(IGUIStyleMedia& media, float width, float height)
        : m_Media(media), m_Scale(Scale(width, height)), m_Screen{0.0f, 0.0f, width, height}
    {
        if (const Object* font = GetDefaultGUIFont())
            m_Style.m_Font = font->GetInstanceID();
    }

    void Fill(float x, float y, float width, float height, const ColorRGBAf& colour)
    {
        m_Media.DrawRect(Rectf(x, y, width, height), colour, m_Screen);
    }

    void Text(const std::string& text, float x, float y, float width, float height, float size, int32_t alignment,
              const ColorRGBAf& colour)
    {
        m_Style.m_FontSize = std::max(1, int32_t(std::lround(size * m_Scale)));
        m_Style.m_Alignment = alignment;
        m_Media.DrawText(m_Style, Utf16(text), 0.0f, Rectf(x, y, width, height), colour, m_Screen);
    }

    float Units(float points) const { return points * m_Scale; }
    const Rectf& Screen() const { return m_Screen; }

private:
    IGUIStyleMedia& m_Media;
    float m_Scale;
    Rectf m_Screen;
    GUIStyle m_Style;
};

std::string PercentText(double percent)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d%%", int(std::floor(std::clamp(percent, 0.0, 100.0))));
    return text;
}

void DrawPage(Painter& painter, int32_t page, const ViewTexts& texts)
{
    const Rectf& screen = painter.Screen();
    painter.Fill(0.0f, 0.0f, screen.width, screen.height, kPage);
    const float bar = painter.Units(kBarHeight);
    painter.Fill(0.0f, 0.0f, screen.width, bar, kBar);
    painter.Fill(0.0f, bar, screen.width, std::max(1.0f, painter.Units(1.0f)), kRule);
    painter.Text(page == 1 ? texts.achievements : texts.leaderboards, 0.0f, 0.0f, screen.width, bar, 26.0f, kMiddleCenter,
                 kText);
    const Rect done = DoneButtonRect(screen.width, screen.height);
    painter.Text(texts.done, done.x, done.y, done.width, done.height, 24.0f, kMiddleRight, kDone);
    if (page != 1)
        return;

    const std::vector<Kit::GameKitViewRow> rows = Kit::GameKitAchievementsPage(texts.language);
    const float margin = painter.Units(kMargin);
    const float rowHeight = painter.Units(kRowHeight);
    float y = bar + painter.Units(12.0f);
    if (rows.empty())
    {
        painter.Text(texts.noAchievements, 0.0f, y, screen.width, rowHeight, 22.0f, kMiddleCenter, kDimText);
        return;
    }
    const float rowWidth = screen.width - 2.0f * margin;
    for (const Kit::GameKitViewRow& row : rows)
    {
        if (y + rowHeight > screen.height)
            break;
        painter.Fill(margin, y, rowWidth, rowHeight - painter.Units(4.0f), kBar);
        const float textHeight = rowHeight * 0.62f;
        painter.Text(row.title, margin + painter.Units(16.0f), y, rowWidth * 0.6f, textHeight, 22.0f, kMiddleLeft,
                     kText);
        painter.Text(row.completed ? std::string(texts.completed) : PercentText(row.percent), margin, y,
                     rowWidth - painter.Units(16.0f), textHeight, 20.0f, kMiddleRight,
                     row.completed ? kDone : kDimText);
        // The progress bar under the title.
        const float trackY = y + textHeight;
        const float trackWidth = rowWidth - painter.Units(32.0f);
        const float trackHeight = std::max(2.0f, painter.Units(6.0f));
        painter.Fill(margin + painter.Units(16.0f), trackY, trackWidth, trackHeight, kTrack);
        const float share = float(std::clamp(row.percent, 0.0, 100.0) / 100.0);
        if (share > 0.0f)
            painter.Fill(margin + painter.Units(16.0f), trackY, trackWidth * share, trackHeight, kDone);
        y += rowHeight;
    }
}

// One line at the very top, above the game's panels and their headings (the result's panel starts
// kBannerHeight points down): the heading and the achievement's title.
void DrawBanner(Painter& painter, const ShownBanner& banner, const ViewTexts& texts)
{
    const Rectf& screen = painter.Screen();
    const float width = std::min(screen.width - painter.Units(40.0f), painter.Units(560.0f));
    const float height = painter.Units(kBannerHeight);
    const float x = (screen.width - width) * 0.5f;
    painter.Fill(x, 0.0f, width, height, kBanner);
    painter.Text(std::string(texts.bannerHeading) + ": " + banner.title, x + painter.Units(8.0f), 0.0f,
                 width - painter.Units(16.0f), height, 18.0f, kMiddleCenter, kBannerText);
}

// The device drawn to in pixels from the top left of the whole back buffer, as the immediate-mode
// GUI draws.
void UsePixelMatrices(GfxDevice& device, float width, float height)
{
    device.SetViewport(RectInt{0, 0, int32_t(width), int32_t(height)});
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, width, height, 0.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}
} // namespace

Rect DoneButtonRect(float screenWidth, float screenHeight)
{
    const float scale = Scale(screenWidth, screenHeight);
    const float width = 120.0f * scale;
    return Rect{screenWidth - width - 24.0f * scale, 0.0f, width, kBarHeight * scale};
}

void Render(int32_t display)
{
    if (display != 0)
        return;
    // Banners are timed whether or not they can be drawn, so none waits for a device.
    for (std::string& title : Kit::TakeGameKitCompletionBanners(Texts().language))
        g_Banners.push_back(ShownBanner{std::move(title)});
    const float seconds = FrameSeconds();
    const int32_t page = Kit::GameKitPresentedView();
    IGUIStyleMedia* media = GetGUIStyleMedia();
    if (page >= 0 || !g_Banners.empty())
    {
        GfxDevice* device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
        const float width = device != nullptr ? float(device->GetActiveRenderTargetWidth()) : 0.0f;
        const float height = device != nullptr ? float(device->GetActiveRenderTargetHeight()) : 0.0f;
        if (media != nullptr && width > 0.0f && height > 0.0f)
        {
            // The GUI's materials write gamma values, as the immediate-mode GUI does.
            const bool sRGBWrite = device->GetSRGBWrite();
            device->SetSRGBWrite(false);
            UsePixelMatrices(*device, width, height);
            Painter painter(*media, width, height);
            const ViewTexts& texts = Texts();
            if (page >= 0)
                DrawPage(painter, page, texts);
            if (!g_Banners.empty())
                DrawBanner(painter, g_Banners.front(), texts);
            device->SetSRGBWrite(sRGBWrite);
        }
    }
    if (!g_Banners.empty())
    {
        g_Banners.front().remaining -= seconds;
        if (g_Banners.front().remaining <= 0.0f)
            g_Banners.pop_front();
    }
}

bool TakesTouch(const void* touch, int32_t phase, float x, float y, float screenWidth, float screenHeight)
{
    constexpr int32_t kBegan = 0;
    constexpr int32_t kEnded = 3;
    constexpr int32_t kCancelled = 4;
    if (phase == kBegan)
    {
        if (Kit::GameKitPresentedView() < 0)
            return false;
        g_TakenTouches.insert(touch);
        return true;
    }
    if (g_TakenTouches.count(touch) == 0)
        return false;
    if (phase == kEnded || phase == kCancelled)
    {
        g_TakenTouches.erase(touch);
        const Rect done = DoneButtonRect(screenWidth, screenHeight);
        const bool onDone = x >= done.x && x < done.x + done.width && y >= done.y && y < done.y + done.height;
        if (phase == kEnded && onDone && Kit::GameKitPresentedView() >= 0)
            GameCenterCalls::GameCenterViewFinished();
    }
    return true;
}
bool TakesKey(int32_t keyCode)
{
    constexpr int32_t kEscape = 27;
    if (Kit::GameKitPresentedView() < 0)
        return false;
    if (keyCode == kEscape)
        GameCenterCalls::GameCenterViewFinished();
    return true;
}
} // namespace StandInSystemView
