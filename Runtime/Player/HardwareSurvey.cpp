/*
 * Turns the gathered device and usage values into form texts, and the deployment's settings file
 * into the addresses they are posted to. The survey form and its digest share the same shortened
 * graphics version, so that the two agree. Settings are read whole and then parsed, and every
 * failure yields empty settings, which IsComplete rejects. Apart from reading that file the
 * functions keep no state and depend only on their arguments.
 */
#include "Runtime/Player/HardwareSurvey.h"

#include <nettle/md5.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace
{
constexpr std::string_view kEscapedCharacters = "@&;:<>=?\"'/\\!#%+";

void AppendInt(std::string& text, int32_t value)
{
    text += std::to_string(value);
}

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}
} // namespace

std::string EscapeQueryValue(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        // Unsigned, because a plain char may be negative: it would then compare below 0x20 and
        // give a negative index into the digits. Byte 0xE9 becomes "%e9", and "a b&c" becomes
        // "a+b%26c".
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            escaped += '+';
        else if (byte < 0x20 || byte > 0x7E || kEscapedCharacters.find(c) != std::string_view::npos)
        {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        }
        else
            escaped += c;
    }
    return escaped;
}

std::string RemoveDriverFromVersion(std::string_view version, std::string_view driver)
{
    std::string result(version);
    if (driver.empty())
        return result;
    const size_t found = version.find(driver);
    // Starts one character early to take the separator along: version "3.0 v12" with driver "v12"
    // is found at 4, so 4 characters go from position 3 and "3.0" is left. With a match at 0 or 1
    // the text stays whole.
    if (found != std::string_view::npos && found >= 2)
        result.erase(found - 1, driver.size() + 1);
    return result;
}

std::string HardwareSurveyDigest(std::string_view salt, const HardwareSurveyValues& values)
{
    const std::string version = RemoveDriverFromVersion(values.gfxVersion, values.gfxDriver);
    md5_ctx context;
    md5_init(&context);
    // The parts are hashed without separators or lengths, so their order is part of the result;
    // changing it changes every digest.
    for (const std::string_view part :
         {salt, std::string_view(values.uuid), std::string_view(values.os), std::string_view(values.cpu),
          std::string_view(values.gfxName), std::string_view(values.gfxVendor), std::string_view(version)})
        md5_update(&context, part.size(), reinterpret_cast<const uint8_t*>(part.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, sizeof(digest), digest);
    std::string text;
    // Two digits and the terminating null that snprintf writes.
    char pair[3];
    for (const uint8_t byte : digest)
    {
        std::snprintf(pair, sizeof(pair), "%02x", byte);
        text += pair;
    }
    return text;
}

std::string BuildHardwareSurveyForm(std::string_view salt, const HardwareSurveyValues& values)
{
    std::string form;
    form += "os=" + EscapeQueryValue(values.os);
    form += "&cpu=" + EscapeQueryValue(values.cpu);
    form += "&gfxname=" + EscapeQueryValue(values.gfxName);
    form += "&gfxvendor=" + EscapeQueryValue(values.gfxVendor);
    form += "&gfxversion=" + EscapeQueryValue(RemoveDriverFromVersion(values.gfxVersion, values.gfxDriver));
    form += "&gfxdriver=" + EscapeQueryValue(values.gfxDriver);
    form += "&gfxshader=";
    AppendInt(form, values.gfxShader);
    // The field is left out when there is no renderer id, which keeps that case apart from an id
    // of 0.
    if (values.gfxApi)
    {
        form += "&gfxapi=";
        AppendInt(form, *values.gfxApi);
    }
    const std::pair<const char*, int32_t> numbers[] = {
        {"&gfxtex=", values.gfxTex},     {"&gfxrt=", values.gfxRt},     {"&gfxflags=", values.gfxFlags},
        {"&cpucount=", values.cpuCount}, {"&cpufreq=", values.cpuFreq}, {"&ram=", values.ram},
        {"&vram=", values.vram},
    };
    for (const auto& [name, value] : numbers)
    {
        form += name;
        AppendInt(form, value);
    }
    form += "&screen=" + EscapeQueryValue(values.screen);
    form += "&dpi=";
    AppendInt(form, values.dpi);
    form += "&platform=";
    AppendInt(form, values.platform);
    form += "&flags=";
    AppendInt(form, values.flags);
    // Computed from the raw values, not the escaped ones in the form, so a receiver has to decode
    // the fields before it can compute the same digest.
    form += "&hash=" + HardwareSurveyDigest(salt, values);
    form += "&appId=" + EscapeQueryValue(values.appId);
    // Escaped like the others: a device or build text may hold "&" or "=", which would start a
    // field of its own.
    form += "&uuid=" + EscapeQueryValue(values.uuid);
    form += "&model=" + EscapeQueryValue(values.model);
    form += "&mirel=" + EscapeQueryValue(values.engineVersion);
    form += "&build=" + EscapeQueryValue(values.build);
    if (!values.projectId.empty())
        form += "&projectId=" + EscapeQueryValue(values.projectId);
    return form;
}

std::string BuildUsageReportForm(const UsageReportValues& values)
{
    std::string form;
    if (!values.projectId.empty())
        form += "&projectId=" + EscapeQueryValue(values.projectId);
    // Without an identifier both advertising fields are left out.
    if (!values.advertisingId.empty())
    {
        form += "&adId=" + EscapeQueryValue(values.advertisingId);
        // The field states the opposite of the flag: tracking enabled is sent as a limit of 0.
        form += values.trackingEnabled ? "&limitAdTracking=0" : "&limitAdTracking=1";
    }
    form += "&lang=" + EscapeQueryValue(values.language);
    form += "&mirel=" + EscapeQueryValue(values.engineVersion);
    form += "&os=" + EscapeQueryValue(values.os);
    form += "&appId=" + EscapeQueryValue(values.appId);
    form += "&uuid=" + EscapeQueryValue(values.uuid);
    form += "&platform=" + std::to_string(values.platform);
    return form;
}

StatisticsSettings ParseStatisticsSettings(std::string_view text)
{
    // Too long a text is refused as a whole, not cut, so a truncated host or salt is never used.
    if (text.size() > kMaxStatisticsSettingsSize)
        return {};
    StatisticsSettings settings;
    size_t position = 0;
    while (position < text.size())
    {
        size_t end = position;
        while (end < text.size() && !IsLineBreak(text[end]))
            ++end;
        const std::string_view line = text.substr(position, end - position);
        // Steps over one line break character. A "\r\n" pair therefore gives an extra empty line,
        // which is skipped below; after the last line the position may pass the end, which stops
        // the loop.
        position = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        // Splits at the first "=", so a salt may contain more of them: "salt=a=b" gives "a=b".
        // Blanks around key and value are kept, so "host =x" counts as an unknown key.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return {};
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "host")
            settings.host = value;
        else if (key == "salt")
            settings.salt = value;
        else
            return {};
    }
    // A host is a name and perhaps a port, never a path or a second address.
    if (settings.host.find_first_of("/?#@ \t") != std::string::npos)
        return {};
    // Can still be incomplete, if a key was absent or its value empty. Of a repeated key the last
    // line counts.
    return settings;
}

StatisticsSettings ReadStatisticsSettings(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::string text;
    char block[512];
    // The last, partly filled block makes read fail but still has a count. A file of 700 bytes
    // gives 512, then 188 with a failed read, then a count of 0 that ends the loop.
    while (file.read(block, sizeof(block)) || file.gcount() > 0)
    {
        text.append(block, static_cast<size_t>(file.gcount()));
        // Checked per block, so a huge file is given up after at most one block past the limit.
        if (text.size() > kMaxStatisticsSettingsSize)
            return {};
    }
    return ParseStatisticsSettings(text);
}

std::string HardwareSurveyUrl(const StatisticsSettings& settings)
{
    return "https://" + settings.host + "/HWStats.cgi";
}

std::string UsageReportUrl(const StatisticsSettings& settings)
{
    return "https://" + settings.host + "/HWStatsUpdate.cgi";
}
