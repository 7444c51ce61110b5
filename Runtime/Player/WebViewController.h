#pragma once

#include "Platform/Host/Views/HostControls.h"
#include "Platform/Host/Views/HostWebView.h"

#include <memory>
#include <string>

// A web page over the game with a Close button under it. Closing takes both away and resumes
// the player; a page that fails to load shows the failure in red instead of an empty page. Main
// thread.
class WebViewController final : public Mirel::Host::WebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    // Puts the page and the button into the key window, shows the status bar and loads the URL.
    void load(const char* url);
    // The Close button.
    void action();

    void WebViewDidStartLoad(Mirel::Host::WebView*) override {}
    void WebViewDidFinishLoad(Mirel::Host::WebView*) override {}
    void WebViewDidFailLoad(Mirel::Host::WebView* view, const std::string& description) override;

    Mirel::Host::WebView* webView() const { return m_webView.get(); }
    Mirel::Host::Button* closeButton() const { return m_closeButton.get(); }

private:
    std::unique_ptr<Mirel::Host::WebView> m_webView;
    std::unique_ptr<Mirel::Host::Button> m_closeButton;
};

// The error page for a failed load: the template with "%@" replaced by the description, whose
// HTML characters are escaped (a description can carry the URL, which comes from a script).
std::string MakeWebViewErrorPage(const std::string& description);
