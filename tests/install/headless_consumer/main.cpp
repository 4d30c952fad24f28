// headless_consumer: a red ball drawn by DrawWorld into a 200 x 200 screen in memory; the
// pixel under the ball is read back, and the frame is saved as PNG and decoded again.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/image.hpp>

using namespace kelvara;

int main(int argc, char** argv)
{
    const std::string png = argc > 1 ? argv[1] : "headless_consumer.png";
    platform::HeadlessDrawLayer screen(200, 200);
    DrawLayerScope installed(screen);  // the engine draws here, and InitWorld reads its size
    InitWorld();

    Ref<Verlet> ball = Verlet::Create(/*x=*/100, /*y=*/80, /*radius=*/10, /*mass=*/1, /*id=*/1, /*active=*/1, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0);
    ball->color(255, 0, 0);
    UpdateWorld(1);
    DrawWorld();
    screen.present(false);

    const platform::Rgba under = screen.presentedPixel(static_cast<int>(ball->X), static_cast<int>(ball->Y));
    const platform::Rgba corner = screen.presentedPixel(5, 5);
    if (!screen.saveScreenshot(png)) {
        std::printf("cannot write %s\n", png.c_str());
        return 1;
    }
    std::ifstream file(png, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const ImageRef decoded = platform::loadImageFromMemory(bytes.data(), bytes.size(), /*masked=*/false);
    std::printf("under the ball: %d %d %d, corner: %d %d %d, saved as PNG and read back: %d x %d\n", under.r, under.g,
                under.b, corner.r, corner.g, corner.b, decoded ? decoded->width : 0, decoded ? decoded->height : 0);
    return 0;
}
