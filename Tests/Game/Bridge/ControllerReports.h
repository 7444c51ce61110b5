#pragma once

#include <string>
#include <string_view>

// What a building controller reports every frame in a scene without a main camera, which the
// bridge suites and benchmarks have none of.
namespace bridge_test
{

// The log without those reports. Each print ends with its file line and an empty line.
inline std::string WithoutCameraReports(const std::string& text)
{
    static constexpr std::string_view kReport = "BuildingController: no main camera\n";
    std::string kept;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find("\n\n", start);
        end = end == std::string::npos ? text.size() : end + 2;
        if (text.compare(start, kReport.size(), kReport) != 0)
            kept += text.substr(start, end - start);
        start = end;
    }
    return kept;
}

} // namespace bridge_test
