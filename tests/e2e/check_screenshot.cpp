// check_screenshot: checks a screenshot of the demonstration from the command line.
// Usage: check_screenshot FILE.png PARTICLES BOXES   (exit 0 when the frame is as it should be)
#include <iostream>
#include <string>

#include "screenshot_check.hpp"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: check_screenshot FILE.png PARTICLES BOXES\n";
        return 2;
    }
    kelvara::testing::Screenshot shot;
    std::string error;
    if (!kelvara::testing::loadScreenshot(argv[1], shot, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    const std::string problem = kelvara::testing::checkDemoFrame(shot, std::stoi(argv[2]), std::stoi(argv[3]));
    if (!problem.empty()) {
        std::cerr << argv[1] << ": " << problem << "\n";
        return 1;
    }
    const auto boxes = kelvara::testing::summariseBoxes(shot);
    std::cout << argv[1] << ": texts in place; " << boxes.groups << " box groups, " << boxes.litPixels
              << " lit pixels\n";
    return 0;
}
