// headless.cpp: the drawing layer without a window. It draws into an RGBA image in memory
// with the same pixel rules as the window backend and records every call for tests.
//
// Pixel rules:
// - pixel (px, py) covers [px, px + 1) x [py, py + 1); filled shapes and images cover the
//   pixels whose centres they contain (shared with the window backend, detail/raster.hpp);
// - lines run from the pixel holding their first end to the pixel holding their last end,
//   both included;
// - colour tints (multiplies) images and colours shapes and text; alpha multiplies the
//   picture's own alpha; rotation and scale apply to images only (the engine resets them
//   before it draws shapes);
// - blend modes: 1 mask (no blending; pixels whose alpha is under half are not drawn),
//   2 solid (no blending), 3 alpha, 4 light (added), 5 shade (multiplied, weighed by alpha);
//   any other value draws as solid. Text is a coverage mask, so in solid mode it draws like
//   mask mode rather than as a filled box.
#include <kelvara/platform/headless.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <kelvara/platform/detail/pictures.hpp>
#include <kelvara/platform/detail/raster.hpp>
#include <kelvara/platform/detail/testing.hpp>
#include <kelvara/platform/detail/text.hpp>
#include <kelvara/platform/image.hpp>

namespace kelvara::platform {

namespace {

using detail::toByte;

// floor(v) and ceil(v) clamped to 0..limit, for a finite v: clamped first, so that truncation
// (toward zero) is the floor, and the ceiling one more where that cut something off.
int floorWithin(double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit))); }

int ceilWithin(double v, int limit)
{
    const double clamped = std::clamp(v, 0.0, static_cast<double>(limit));
    const int whole = static_cast<int>(clamped);
    return whole + (whole < clamped ? 1 : 0);
}

bool isTurnedOrScaled(float degrees, float sx, float sy)
{
    return sx != 1.0f || sy != 1.0f || std::fmod(degrees, 360.0f) != 0.0f;
}

}  // namespace

struct HeadlessDrawLayer::State {
    int width = 800;
    int height = 800;
    bool recording = true;
    std::vector<DrawCall> calls;

    // The last presented frame is the back buffer itself until the back buffer changes; only
    // then is it kept aside in `presented` (allocated then, so a layer that never presents
    // holds one frame). A clear after a present swaps the two instead of copying. The back
    // buffer itself is made when first used, so a layer that never draws (one that only loads
    // pictures) holds no frame at all.
    std::vector<Rgba> back;       ///< the back buffer
    std::vector<Rgba> presented;  ///< the last presented frame, once the back buffer has left it
    bool hasPresented = false;
    bool backIsPresented = false;  ///< the back buffer still holds the last presented frame

    // drawing state, as used for drawing (clamped)
    float red = 255.0f, green = 255.0f, blue = 255.0f;
    float alpha = 1.0f;
    int blend = kBlendAlpha;
    float rotation = 0.0f;
    float scalex = 1.0f, scaley = 1.0f;

    /// How pictures are drawn: with the widest lanes the processor runs, unless a test asks
    /// for others.
    detail::PictureLoop pictureLoop;

    // scratch, kept so that drawing does not allocate once warmed up
    std::vector<detail::Span> spans;
    std::vector<detail::LinePixel> linePixels;
    std::vector<double> crossings;
    detail::TextMask text;

    // Nothing is built unless recording: drawing with recording off does not allocate.
    void record(DrawCall::Kind kind, std::initializer_list<float> args, std::string_view textArg = {},
                const Image* image = nullptr)
    {
        if (recording) {
            calls.push_back(DrawCall{kind, std::vector<float>(args), std::string(textArg), image});
        }
    }
    void recordPoints(DrawCall::Kind kind, const std::vector<float>& points)
    {
        if (recording) {
            calls.push_back(DrawCall{kind, points, {}, nullptr});
        }
    }

    // The colour and alpha as drawing uses them: clamped, and a NaN alpha draws nothing.
    void setColor(int r, int g, int b)
    {
        red = static_cast<float>(std::clamp(r, 0, 255));
        green = static_cast<float>(std::clamp(g, 0, 255));
        blue = static_cast<float>(std::clamp(b, 0, 255));
    }
    void setAlpha(float a) { alpha = std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f); }

    // Puts one source pixel (colour 0..255, alpha 0..1) onto the back buffer under the blend mode.
    [[gnu::always_inline]] void put(int x, int y, float r, float g, float b, float a)
    {
        Rgba& d = back[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
        switch (blend) {
            case kBlendMask: detail::blendPixel<kBlendMask>(d, r, g, b, a); return;
            case kBlendAlpha: detail::blendPixel<kBlendAlpha>(d, r, g, b, a); return;
            case kBlendLight: detail::blendPixel<kBlendLight>(d, r, g, b, a); return;
            case kBlendShade: detail::blendPixel<kBlendShade>(d, r, g, b, a); return;
            default:  // solid, and every unknown mode
                detail::blendPixel<kBlendSolid>(d, r, g, b, a);
                return;
        }
    }

    void fillSpans()
    {
        for (const detail::Span& s : spans) {
            for (int x = s.x0; x < s.x1; ++x) {
                put(x, s.y, red, green, blue, alpha);
            }
        }
        spans.clear();
    }

    void drawPixelImage(const PixelImage& image, float x, float y);

    // The back buffer, black and opaque as a clear leaves it, once anything uses it.
    void makeBack()
    {
        if (back.empty()) {
            back.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Rgba{});
        }
    }

    // Called before anything is drawn into the back buffer.
    void keepPresented()
    {
        makeBack();
        if (backIsPresented) {
            presented = back;
            backIsPresented = false;
        }
    }
    // What a screenshot shows: the last presented frame, or the back buffer before any present.
    const std::vector<Rgba>& presentedFrame()
    {
        makeBack();
        return hasPresented && !backIsPresented ? presented : back;
    }
};

void HeadlessDrawLayer::State::drawPixelImage(const PixelImage& image, float x, float y)
{
    const int iw = image.width, ih = image.height;
    if (iw <= 0 || ih <= 0 || image.pixels.size() != static_cast<std::size_t>(iw) * static_cast<std::size_t>(ih) ||
        scalex == 0.0f || scaley == 0.0f || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(rotation) ||
        !std::isfinite(scalex) || !std::isfinite(scaley)) {
        return;
    }
    const detail::ImageTurn turn = detail::imageTurn(rotation);
    const detail::ImageQuad quad = detail::imageQuad(image, x, y, turn, scalex, scaley);
    const double minX = std::min({quad.x[0], quad.x[1], quad.x[2], quad.x[3]});
    const double maxX = std::max({quad.x[0], quad.x[1], quad.x[2], quad.x[3]});
    const double minY = std::min({quad.y[0], quad.y[1], quad.y[2], quad.y[3]});
    const double maxY = std::max({quad.y[0], quad.y[1], quad.y[2], quad.y[3]});
    detail::PictureWalk w;
    w.x0 = floorWithin(minX, width);
    w.x1 = ceilWithin(maxX, width);
    w.y0 = floorWithin(minY, height);
    w.y1 = ceilWithin(maxY, height);
    if (w.x0 >= w.x1 || w.y0 >= w.y1) {
        return;
    }
    // a small picture's window rows are asked for from memory now, so that they are on their
    // way while the rows are walked (larger pictures stream along their rows)
    if (w.x1 - w.x0 <= 64 && w.y1 - w.y0 <= 64) {
        for (int py = w.y0; py < w.y1; ++py) {
            const Rgba* row = back.data() + static_cast<std::size_t>(py) * static_cast<std::size_t>(width);
            __builtin_prefetch(row + w.x0, 1);
            __builtin_prefetch(row + w.x1 - 1, 1);
        }
    }
    w.pixels = image.pixels.data();
    w.iw = iw;
    w.ih = ih;
    w.width = iw;
    w.height = ih;
    w.tintR = red / 255.0f;
    w.tintG = green / 255.0f;
    w.tintB = blue / 255.0f;
    w.alpha = alpha;
    w.x = x;
    w.y = y;
    w.scalex = scalex;
    w.scaley = scaley;
    w.handlex = image.handlex;
    w.handley = image.handley;
    w.c = turn.c;
    w.s = turn.s;
    const bool bilinear = image.filtered && isTurnedOrScaled(rotation, scalex, scaley);
    detail::drawPicture(w, blend, bilinear, back.data(), width, pictureLoop);
}

void PrintTo(const DrawCall& call, std::ostream* os)
{
    static const char* const kNames[] = {"Clear", "Present", "Color", "Alpha",   "Blend", "Rotation",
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

void PrintTo(const Rgba& colour, std::ostream* os)
{
    *os << "(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ", " << int(colour.a) << ")";
}

HeadlessDrawLayer::HeadlessDrawLayer(int width, int height) : state_(new State)
{
    // a window needs at least one pixel; a smaller request gets a 1 x 1 image
    state_->width = std::max(width, 1);
    state_->height = std::max(height, 1);
}

HeadlessDrawLayer::~HeadlessDrawLayer() { delete state_; }

int HeadlessDrawLayer::windowWidth() const { return state_->width; }
int HeadlessDrawLayer::windowHeight() const { return state_->height; }

void HeadlessDrawLayer::clearScreen()
{
    state_->record(DrawCall::Kind::Clear, {});
    State& s = *state_;
    if (s.backIsPresented) {
        // the presented frame stays as it is; the back buffer starts afresh in the other one
        std::swap(s.back, s.presented);
        s.backIsPresented = false;
    }
    s.back.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height), Rgba{});
}

void HeadlessDrawLayer::present(bool vsync)
{
    state_->record(DrawCall::Kind::Present, {vsync ? 1.0f : 0.0f});
    state_->makeBack();  // what is presented is a frame, also before any drawing
    state_->hasPresented = true;
    state_->backIsPresented = true;
}

void HeadlessDrawLayer::setColor(int r, int g, int b)
{
    state_->record(DrawCall::Kind::Color, {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)});
    state_->setColor(r, g, b);
}

void HeadlessDrawLayer::setAlpha(float alpha)
{
    state_->record(DrawCall::Kind::Alpha, {alpha});
    state_->setAlpha(alpha);
}

void HeadlessDrawLayer::setBlend(int mode)
{
    state_->record(DrawCall::Kind::Blend, {static_cast<float>(mode)});
    state_->blend = mode;
}

void HeadlessDrawLayer::setRotation(float degrees)
{
    state_->record(DrawCall::Kind::Rotation, {degrees});
    state_->rotation = degrees;
}

void HeadlessDrawLayer::setScale(float sx, float sy)
{
    state_->record(DrawCall::Kind::Scale, {sx, sy});
    state_->scalex = sx;
    state_->scaley = sy;
}

// The five setters' records and settings in one call.
void HeadlessDrawLayer::setImageStyle(const ImageStyle& style)
{
    State& s = *state_;
    if (s.recording) {
        s.record(DrawCall::Kind::Color,
                 {static_cast<float>(style.r), static_cast<float>(style.g), static_cast<float>(style.b)});
        s.record(DrawCall::Kind::Alpha, {style.alpha});
        s.record(DrawCall::Kind::Blend, {static_cast<float>(style.blend)});
        s.record(DrawCall::Kind::Scale, {style.sx, style.sy});
        s.record(DrawCall::Kind::Rotation, {style.degrees});
    }
    s.setColor(style.r, style.g, style.b);
    s.setAlpha(style.alpha);
    s.blend = style.blend;
    s.scalex = style.sx;
    s.scaley = style.sy;
    s.rotation = style.degrees;
}

void HeadlessDrawLayer::drawLine(float x1, float y1, float x2, float y2)
{
    state_->record(DrawCall::Kind::Line, {x1, y1, x2, y2});
    State& s = *state_;
    s.keepPresented();
    detail::linePixels(x1, y1, x2, y2, s.width, s.height, s.linePixels);
    for (const detail::LinePixel& p : s.linePixels) {
        s.put(p.x, p.y, s.red, s.green, s.blue, s.alpha);
    }
    s.linePixels.clear();
}

void HeadlessDrawLayer::drawOval(float x, float y, float w, float h)
{
    state_->record(DrawCall::Kind::Oval, {x, y, w, h});
    state_->keepPresented();
    detail::ovalSpans(x, y, w, h, state_->width, state_->height, state_->spans);
    state_->fillSpans();
}

void HeadlessDrawLayer::drawPolygon(const std::vector<float>& xy)
{
    state_->recordPoints(DrawCall::Kind::Polygon, xy);
    state_->keepPresented();
    detail::polygonSpans(xy, state_->width, state_->height, state_->spans, state_->crossings);
    state_->fillSpans();
}

void HeadlessDrawLayer::drawImage(const Image& image, float x, float y, int frame)
{
    state_->record(DrawCall::Kind::Image, {x, y, static_cast<float>(frame)}, {}, &image);
    state_->keepPresented();
    // our pictures have a single frame; asking for another draws nothing. A picture of
    // exactly our type is recognised without the cast's walk through the class tree.
    const auto* pixels = typeid(image) == typeid(PixelImage) ? static_cast<const PixelImage*>(&image)
                                                             : dynamic_cast<const PixelImage*>(&image);
    if (pixels != nullptr && frame == 0) {
        state_->drawPixelImage(*pixels, x, y);
    }
}

void HeadlessDrawLayer::drawText(const std::string& text, float x, float y)
{
    state_->record(DrawCall::Kind::Text, {x, y}, text);
    State& s = *state_;
    s.keepPresented();
    if (!std::isfinite(x) || !std::isfinite(y) || !detail::renderText(text, s.text)) {
        return;
    }
    // the text's top-left pixel is the pixel holding (x, y)
    const double left = std::floor(x), top = std::floor(y);
    if (left >= s.width || top >= s.height || left + s.text.width <= 0 || top + s.text.height <= 0) {
        return;
    }
    const int ox = static_cast<int>(left), oy = static_cast<int>(top);
    const int saved = s.blend;
    if (s.blend != kBlendAlpha && s.blend != kBlendLight && s.blend != kBlendShade) {
        s.blend = kBlendMask;  // solid and unknown modes: glyphs, not a filled box
    }
    for (int ty = std::max(0, -oy); ty < s.text.height && oy + ty < s.height; ++ty) {
        for (int tx = std::max(0, -ox); tx < s.text.width && ox + tx < s.width; ++tx) {
            const std::uint8_t cover =
                s.text.coverage[static_cast<std::size_t>(ty) * static_cast<std::size_t>(s.text.width) +
                                static_cast<std::size_t>(tx)];
            if (cover != 0) {
                s.put(ox + tx, oy + ty, s.red, s.green, s.blue, cover / 255.0f * s.alpha);
            }
        }
    }
    s.blend = saved;
}

const std::vector<DrawCall>& HeadlessDrawLayer::calls() const { return state_->calls; }
void HeadlessDrawLayer::clearCalls() { state_->calls.clear(); }
void HeadlessDrawLayer::setRecording(bool on) { state_->recording = on; }

Rgba HeadlessDrawLayer::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= state_->width || y >= state_->height) {
        return Rgba{};
    }
    state_->makeBack();
    return state_
        ->back[static_cast<std::size_t>(y) * static_cast<std::size_t>(state_->width) + static_cast<std::size_t>(x)];
}

Rgba HeadlessDrawLayer::presentedPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= state_->width || y >= state_->height) {
        return Rgba{};
    }
    const std::vector<Rgba>& frame = state_->presentedFrame();
    return frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(state_->width) + static_cast<std::size_t>(x)];
}

bool HeadlessDrawLayer::saveScreenshot(const std::string& path) const
{
    return savePng(path, state_->width, state_->height, state_->presentedFrame());
}

void detail::HeadlessTesting::usePictureLoop(HeadlessDrawLayer& layer, PictureLoop loop)
{
    layer.state_->pictureLoop = loop;
}

}  // namespace kelvara::platform
