// headless.cpp: PROVISIONAL recording-only implementation; pixel drawing still to come.
#include <kelvara/platform/headless.hpp>

#include <ostream>

namespace kelvara::platform {

struct HeadlessDrawLayer::State {
    int width = 800;
    int height = 800;
    bool recording = true;
    std::vector<DrawCall> calls;
    void record(DrawCall::Kind kind, std::vector<float> args, std::string text = {}, const Image* image = nullptr)
    {
        if (recording) {
            calls.push_back(DrawCall{kind, std::move(args), std::move(text), image});
        }
    }
};

void PrintTo(const DrawCall& call, std::ostream* os)
{
    static const char* const kNames[] = {"Clear", "Present", "Color", "Alpha", "Blend",   "Rotation",
                                         "Scale", "Line",    "Oval",  "Polygon", "Image", "Text"};
    *os << kNames[static_cast<int>(call.kind)] << "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        *os << (i ? ", " : "") << call.args[i];
    }
    if (!call.text.empty()) {
        *os << ", \"" << call.text << "\"";
    }
    *os << ")";
}

HeadlessDrawLayer::HeadlessDrawLayer(int width, int height) : state_(new State)
{
    state_->width = width;
    state_->height = height;
}
HeadlessDrawLayer::~HeadlessDrawLayer() { delete state_; }
int HeadlessDrawLayer::windowWidth() const { return state_->width; }
int HeadlessDrawLayer::windowHeight() const { return state_->height; }
void HeadlessDrawLayer::clearScreen() { state_->record(DrawCall::Kind::Clear, {}); }
void HeadlessDrawLayer::present(bool vsync) { state_->record(DrawCall::Kind::Present, {vsync ? 1.0f : 0.0f}); }
void HeadlessDrawLayer::setColor(int r, int g, int b)
{
    state_->record(DrawCall::Kind::Color, {float(r), float(g), float(b)});
}
void HeadlessDrawLayer::setAlpha(float alpha) { state_->record(DrawCall::Kind::Alpha, {alpha}); }
void HeadlessDrawLayer::setBlend(int mode) { state_->record(DrawCall::Kind::Blend, {float(mode)}); }
void HeadlessDrawLayer::setRotation(float degrees) { state_->record(DrawCall::Kind::Rotation, {degrees}); }
void HeadlessDrawLayer::setScale(float sx, float sy) { state_->record(DrawCall::Kind::Scale, {sx, sy}); }
void HeadlessDrawLayer::drawLine(float x1, float y1, float x2, float y2)
{
    state_->record(DrawCall::Kind::Line, {x1, y1, x2, y2});
}
void HeadlessDrawLayer::drawOval(float x, float y, float w, float h)
{
    state_->record(DrawCall::Kind::Oval, {x, y, w, h});
}
void HeadlessDrawLayer::drawPolygon(const std::vector<float>& xy) { state_->record(DrawCall::Kind::Polygon, xy); }
void HeadlessDrawLayer::drawImage(const Image& image, float x, float y, int frame)
{
    state_->record(DrawCall::Kind::Image, {x, y, float(frame)}, {}, &image);
}
void HeadlessDrawLayer::drawText(const std::string& text, float x, float y)
{
    state_->record(DrawCall::Kind::Text, {x, y}, text);
}
const std::vector<DrawCall>& HeadlessDrawLayer::calls() const { return state_->calls; }
void HeadlessDrawLayer::clearCalls() { state_->calls.clear(); }
void HeadlessDrawLayer::setRecording(bool on) { state_->recording = on; }
Rgba HeadlessDrawLayer::pixel(int, int) const { return {}; }
Rgba HeadlessDrawLayer::presentedPixel(int, int) const { return {}; }
bool HeadlessDrawLayer::saveScreenshot(const std::string&) const { return false; }

}  // namespace kelvara::platform
