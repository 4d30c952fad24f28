// host.cpp: the clock, and the host of runs without a window.
#include <kelvara/platform/host.hpp>

#include <chrono>

#include <kelvara/platform/headless.hpp>

namespace kelvara::platform {

int MilliSecs()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return static_cast<int>(ms & 0x7FFFFFFF);
}

bool HeadlessHost::saveScreenshot(const std::string& path) { return layer_.saveScreenshot(path); }

}  // namespace kelvara::platform
