/*
 * Owns a web view and a button, built once in the constructor and only attached to or detached
 * from the window afterwards, so a closed page can be loaded again. Load failures arrive through
 * the delegate call and are answered with a generated page in the same view.
 */
#include "Runtime/Player/WebViewController.h"

#include "Runtime/Player/PlayerPause.h"

using namespace Mirel::Host;

namespace
{
constexpr const char* kErrorPage = "<html><center><font size=+5 color='red'>An error occurred:<br>%@</font></center></html>";

// Each input character is handled once, so the "&" of an inserted entity is not escaped again:
// "a<b&c" becomes "a&lt;b&amp;c".
std::string EscapeHTML(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}
} // namespace

std::string MakeWebViewErrorPage(const std::string& description)
{
    std::string page = kErrorPage;
    const size_t at = page.find("%@");
    // Only the template's own "%@" is replaced; one inside the description stays as text.
    page.replace(at, 2, EscapeHTML(description));
    return page;
}

WebViewController::WebViewController()
{
    m_webView = std::make_unique<WebView>();
    // The page spans 16 to 448 vertically and the button 448 to 480, so they meet without
    // overlapping.
    m_webView->origin = {0.0f, 16.0f};
    m_webView->bounds = {320.0f, 432.0f};
    m_webView->backgroundColor = 0xFFFFFFFFu;
    m_webView->scalesPageToFit = true;
    m_webView->delegate = this;
    m_closeButton = std::make_unique<Button>();
    m_closeButton->origin = {0.0f, 448.0f};
    m_closeButton->bounds = {320.0f, 32.0f};
    m_closeButton->title = "Close";
    m_closeButton->action = [this] { action(); };
}

WebViewController::~WebViewController()
{
    // The delegate is cleared first, so the view holds no pointer to this object during the
    // teardown.
    m_webView->delegate = nullptr;
    m_webView->RemoveFromSuperview();
    m_closeButton->RemoveFromSuperview();
}

void WebViewController::load(const char* url)
{
    // Without a window nothing is attached, yet the status bar is shown and the request still
    // starts.
    if (View* window = GetWindowRootView())
    {
        window->AddSubview(m_webView.get());
        window->AddSubview(m_closeButton.get());
    }
    SetStatusBarHidden(false);
    m_webView->LoadRequest(url);
}

void WebViewController::action()
{
    m_webView->RemoveFromSuperview();
    m_closeButton->RemoveFromSuperview();
    SetStatusBarHidden(true);
    SetPlayerPause(kPlayerRunning, true);
}

void WebViewController::WebViewDidFailLoad(WebView* view, const std::string& description)
{
    view->LoadHTMLString(MakeWebViewErrorPage(description), nullptr);
}
