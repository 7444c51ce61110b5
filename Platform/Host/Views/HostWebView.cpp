/*
 * Turns a page request into a block on the main queue that reports to the delegate and either
 * opens the address in the system or records it. A generation count and a set of live views let a
 * stale block drop out.
 */
#include "Platform/Host/Views/HostWebView.h"

#include "Platform/Host/OpenURL.h"

#include <cstring>
#include <memory>
#include <unordered_set>

namespace Mirel::Host
{
namespace
{
std::vector<std::string> g_RecordedPages;
// The web views alive: a load's later steps skip a view destroyed in between.
std::unordered_set<const WebView*> g_Alive;
} // namespace

WebView::~WebView()
{
    g_Alive.erase(this);
}

void WebView::LoadRequest(const char* url)
{
    g_Alive.insert(this);
    m_URL = url != nullptr ? url : "";
    m_HTML.clear();
    // Two requests made before the queue runs take generations 1 and 2; the first block then finds
    // 2 and returns without a delegate call.
    const uint64_t generation = ++m_Generation;
    const std::string target = m_URL;
    DispatchToMainQueue([this, generation, target] {
        if (g_Alive.count(this) == 0 || generation != m_Generation)
            return;
        if (delegate != nullptr)
            delegate->WebViewDidStartLoad(this);
        // The delegate may have destroyed this view or begun another load in the call above, so
        // both are checked again before members are touched.
        if (g_Alive.count(this) == 0 || generation != m_Generation)
            return;
        if (!IsOpenableURL(target.c_str()))
        {
            if (delegate != nullptr)
                delegate->WebViewDidFailLoad(this, "The URL \"" + target + "\" is not an http or https address.");
            return;
        }
        const char* host = GetApplicationHostName();
        if (host != nullptr && std::strcmp(host, "windowed") == 0)
            OpenURLInSystem(target.c_str());
        else
            g_RecordedPages.push_back(target);
        if (delegate != nullptr)
            delegate->WebViewDidFinishLoad(this);
    });
}

void WebView::LoadHTMLString(const std::string& html, const char*)
{
    g_Alive.insert(this);
    // A page still loading is superseded.
    ++m_Generation;
    // At most one of URL and HTML is non-empty; this path sends the delegate nothing.
    m_URL.clear();
    m_HTML = html;
}

const std::vector<std::string>& GetRecordedWebPages()
{
    // The reference is to the live list, so later loads and clearing show through it.
    return g_RecordedPages;
}

void ClearRecordedWebPages()
{
    g_RecordedPages.clear();
}

} // namespace Mirel::Host
