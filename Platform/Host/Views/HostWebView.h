#pragma once

#include "Platform/Host/HostApplication.h"

#include <string>
#include <vector>

// The phone's web view on Linux. It shows nothing itself: an http or https page goes to the
// desktop's browser (OpenURLInSystem) in a window and is recorded when headless; every other URL
// fails the load. HTML text handed to it is kept as its content. The delegate hears of a load on a
// later pass of the run loop, as on the phone. Main thread.
namespace Mirel::Host
{

class WebView;

class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    virtual void WebViewDidStartLoad(WebView*) {}
    virtual void WebViewDidFinishLoad(WebView*) {}
    // description: the failure in words, for people to read.
    virtual void WebViewDidFailLoad(WebView*, const std::string&) {}
};

class WebView final : public View
{
public:
    ~WebView() override;

    WebViewDelegate* delegate = nullptr;
    bool scalesPageToFit = false;
    uint32_t backgroundColor = 0xFFFFFFFFu; // RGBA

    void LoadRequest(const char* url);
    void LoadHTMLString(const std::string& html, const char* baseURL);

    const std::string& GetURL() const { return m_URL; }
    const std::string& GetHTML() const { return m_HTML; }

private:
    std::string m_URL;
    std::string m_HTML;
    uint64_t m_Generation = 0;
};

// The pages the headless web view was asked for, oldest first.
const std::vector<std::string>& GetRecordedWebPages();
void ClearRecordedWebPages();

} // namespace Mirel::Host
