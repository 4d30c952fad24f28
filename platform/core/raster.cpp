// raster.cpp: which pixels a line, an oval or a polygon covers.
#include <kelvara/platform/detail/raster.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelvara::platform::detail {

namespace {

// Clamps a double to [lo, hi] and truncates it; safe for values far outside the int range.
int clampToInt(double v, int lo, int hi)
{
    if (!(v > lo)) {  // also catches NaN
        return lo;
    }
    if (v > hi) {
        return hi;
    }
    return static_cast<int>(v);
}

void addSpan(int y, double firstX, double lastX, int width, std::vector<Span>& out)
{
    // pixels firstX..lastX inclusive, as doubles that may lie far outside the window
    const int x0 = clampToInt(firstX, 0, width);
    const int x1 = clampToInt(lastX + 1.0, 0, width);
    if (x0 < x1) {
        out.push_back(Span{y, x0, x1});
    }
}

// Liang-Barsky: cuts the segment to the rectangle; false when nothing of it is inside.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top, double right, double bottom)
{
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;  // parallel to this edge and outside it
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    const double sx = x1, sy = y1;
    x1 = sx + t0 * dx;
    y1 = sy + t0 * dy;
    x2 = sx + t1 * dx;
    y2 = sy + t1 * dy;
    return true;
}

}  // namespace

void ovalSpans(float x, float y, float w, float h, int width, int height, std::vector<Span>& out)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
        return;
    }
    double left = x, top = y, bw = w, bh = h;
    if (bw < 0.0) {
        left += bw;
        bw = -bw;
    }
    if (bh < 0.0) {
        top += bh;
        bh = -bh;
    }
    const double rx = bw / 2.0, ry = bh / 2.0;
    if (rx <= 0.0 || ry <= 0.0) {
        return;
    }
    const double cx = left + rx, cy = top + ry;
    // rows whose centre can lie inside: top - 0.5 <= py <= top + bh - 0.5
    const int firstRow = clampToInt(std::ceil(top - 0.5), 0, height);
    const int lastRow = clampToInt(std::floor(top + bh - 0.5) + 1.0, 0, height);
    for (int py = firstRow; py < lastRow; ++py) {
        const double dy = (py + 0.5 - cy) / ry;
        const double inside = 1.0 - dy * dy;
        if (inside < 0.0) {
            continue;
        }
        const double half = rx * std::sqrt(inside);
        // pixel centres px + 0.5 within [cx - half, cx + half]
        addSpan(py, std::ceil(cx - half - 0.5), std::floor(cx + half - 0.5), width, out);
    }
}

void polygonSpans(const std::vector<float>& xy, int width, int height, std::vector<Span>& out,
                  std::vector<double>& crossings)
{
    const std::size_t points = xy.size() / 2;
    if (points < 3) {
        return;
    }
    double top = xy[1], bottom = xy[1];
    for (std::size_t i = 0; i < points; ++i) {
        const float px = xy[2 * i], py = xy[2 * i + 1];
        if (!std::isfinite(px) || !std::isfinite(py)) {
            return;
        }
        top = std::min(top, static_cast<double>(py));
        bottom = std::max(bottom, static_cast<double>(py));
    }
    const int firstRow = clampToInt(std::floor(top), 0, height);
    const int lastRow = clampToInt(std::ceil(bottom) + 1.0, 0, height);
    for (int py = firstRow; py < lastRow; ++py) {
        const double yc = py + 0.5;
        crossings.clear();
        for (std::size_t i = 0, j = points - 1; i < points; j = i++) {
            const double xa = xy[2 * j], ya = xy[2 * j + 1];
            const double xb = xy[2 * i], yb = xy[2 * i + 1];
            // half-open in y, so a vertex on the scanline is counted once
            if ((ya <= yc) != (yb <= yc)) {
                crossings.push_back(xa + (yc - ya) / (yb - ya) * (xb - xa));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // pixel centres px + 0.5 within [a, b)
            addSpan(py, std::ceil(crossings[k] - 0.5), std::ceil(crossings[k + 1] - 0.5) - 1.0, width, out);
        }
    }
}

void linePixels(float x1, float y1, float x2, float y2, int width, int height, std::vector<LinePixel>& out)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        return;
    }
    double ax = std::floor(x1), ay = std::floor(y1), bx = std::floor(x2), by = std::floor(y2);
    // Long lines reaching far outside are cut to a margin around the window first, so the
    // walk stays short and every coordinate fits an int.
    const double margin = 2.0;
    const bool farOutside = std::min({ax, ay, bx, by}) < -margin || ax > width + margin || bx > width + margin ||
                            ay > height + margin || by > height + margin;
    if (farOutside) {
        double cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
        if (!clipSegment(cx1, cy1, cx2, cy2, -margin, -margin, width + margin, height + margin)) {
            return;
        }
        ax = std::floor(cx1);
        ay = std::floor(cy1);
        bx = std::floor(cx2);
        by = std::floor(cy2);
    }
    int px = static_cast<int>(ax), py = static_cast<int>(ay);
    const int ex = static_cast<int>(bx), ey = static_cast<int>(by);
    const int dx = std::abs(ex - px), dy = -std::abs(ey - py);
    const int stepX = px < ex ? 1 : -1, stepY = py < ey ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (px >= 0 && px < width && py >= 0 && py < height) {
            out.push_back(LinePixel{px, py});
        }
        if (px == ex && py == ey) {
            break;
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            py += stepY;
        }
    }
}

}  // namespace kelvara::platform::detail

#include <kelvara/drawlayer.hpp>

namespace kelvara::platform::detail {

ImageTurn imageTurn(float degrees)
{
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
    const double radians = degrees * kRadiansPerDegree;
    return ImageTurn{std::cos(radians), std::sin(radians)};
}

ImageQuad imageQuad(const kelvara::Image& image, float x, float y, ImageTurn turn, float sx, float sy)
{
    const double c = turn.c, s = turn.s;
    const double u[4] = {0.0, static_cast<double>(image.width), static_cast<double>(image.width), 0.0};
    const double v[4] = {0.0, 0.0, static_cast<double>(image.height), static_cast<double>(image.height)};
    ImageQuad quad;
    for (int i = 0; i < 4; ++i) {
        // y grows downward, so this turn is clockwise on the screen
        const double dx = (u[i] - image.handlex) * sx, dy = (v[i] - image.handley) * sy;
        quad.x[i] = x + dx * c - dy * s;
        quad.y[i] = y + dx * s + dy * c;
    }
    return quad;
}

ImageQuad imageQuad(const kelvara::Image& image, float x, float y, float degrees, float sx, float sy)
{
    return imageQuad(image, x, y, imageTurn(degrees), sx, sy);
}

}  // namespace kelvara::platform::detail
