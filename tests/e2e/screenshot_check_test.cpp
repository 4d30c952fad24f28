// screenshot_check_test.cpp: the screenshot checker on frames drawn here the way the
// demonstration draws them: it reads the shown times back and decides from them whether the
// frame-rate line belongs there, and a box in the text corner is never taken for text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/screenshot_check.hpp"

namespace kelvara::testing {
namespace {

struct Box {
    int x, y;     // top-left corner of a 6 x 6 box
    int r, g, b;  // its colour (never grey, as the demonstration's boxes)
};

// A frame with the demonstration's five text lines (no frame-rate line when `fps` is empty)
// and coloured boxes.
Screenshot drawFrame(const std::string& update, const std::string& render, const std::string& fps,
                     const std::vector<Box>& boxes, int particles = 8, int boxCount = 2)
{
    platform::HeadlessDrawLayer layer(800, 800);
    layer.setColor(255, 255, 255);
    layer.drawText("RenderTime: " + render, 1, 60);
    layer.drawText("UpdateTime: " + update, 1, 40);
    if (!fps.empty()) {
        layer.drawText("fps: " + fps, 1, 80);
    }
    layer.drawText(std::to_string(particles), 1, 1);
    layer.drawText(std::to_string(boxCount), 1, 20);
    for (const Box& box : boxes) {
        const auto x = static_cast<float>(box.x), y = static_cast<float>(box.y);
        layer.setColor(box.r, box.g, box.b);
        layer.drawPolygon({x, y, x + 6, y, x + 6, y + 6, x, y + 6});
    }
    Screenshot shot;
    shot.width = shot.height = 800;
    shot.pixels.reserve(800 * 800);
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 800; ++x) {
            shot.pixels.push_back(layer.pixel(x, y));
        }
    }
    return shot;
}

TEST(ScreenshotCheck, ReadsTheNumberAfterALabel)
{
    for (int n : {0, 1, 7, 10, 11, 12, 19, 40, 99, 100, 101, 250, 1000, 4321, 99999}) {
        const Screenshot shot = drawFrame(std::to_string(n), "0", "", {});
        EXPECT_EQ(readNumbers(shot, "UpdateTime: ", 1, 40), std::vector<int>{n});
    }
    const Screenshot shot = drawFrame("3", "0", "", {});
    EXPECT_TRUE(readNumbers(shot, "fps: ", 1, 80).empty());         // no line there
    EXPECT_TRUE(readNumbers(shot, "RenderTime: ", 1, 40).empty());  // another label there
}

const Box kOutside = {400, 400, 200, 120, 140};  // one box below the texts

struct FrameCase {
    const char* name;
    const char *update, *render, *fps;  // fps "": no frame-rate line
    std::vector<Box> boxes;
    const char* problem;  // "" when the frame is right, else a part of the complaint
};
const FrameCase kFrameCases[] = {
    {"ZeroTimesLeaveTheLineOut", "0", "0", "", {kOutside}, ""},
    {"ZeroTimesWithABoxWhereTheLineWouldBe", "0", "0", "", {kOutside, {20, 84, 230, 110, 150}}, ""},
    {"ZeroTimesAndAMillisecondWhileDrawing", "0", "0", "1000", {kOutside}, ""},
    {"TimesAndTheirRate", "3", "1", "250", {kOutside}, ""},
    {"RateOfALongerTotal", "17", "23", "21", {kOutside}, ""},
    {"BoxOverATime", "12", "7", "52", {kOutside, {95, 43, 180, 240, 110}}, ""},
    {"SlowFrameWithoutTheLine", "3", "1", "", {kOutside}, "no frame-rate line"},
    {"SlowFrameWithABoxForTheLine", "3", "1", "", {kOutside, {20, 84, 230, 110, 150}}, "no frame-rate line"},
    {"RateTooHighForTheTimes", "3", "1", "1000", {kOutside}, "but took at least 4 ms"},
    {"UnreadableRate", "0", "0", "-", {kOutside}, "no rate can be read"},
    {"UnreadableTime", "x", "0", "", {kOutside}, "after 'UpdateTime: '"},
};

void PrintTo(const FrameCase& k, std::ostream* os) { *os << k.name; }
class FrameCheck : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameCheck, DecidesFromTheShownTimes)
{
    const FrameCase& k = GetParam();
    const std::string problem =
        checkDemoFrame(drawFrame(k.update, k.render, k.fps, k.boxes), /*particles=*/8, /*boxes=*/2);
    if (std::string(k.problem).empty()) {
        EXPECT_EQ(problem, "");
    } else {
        EXPECT_NE(problem.find(k.problem), std::string::npos) << problem;
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, FrameCheck, ::testing::ValuesIn(kFrameCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace kelvara::testing
