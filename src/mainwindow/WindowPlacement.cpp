#include "mainwindow/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

#include <QGuiApplication>
#include <QScreen>

#include "common/Formatting.h"

namespace vorlix {

namespace {

// How much of the title strip must lie on a screen for the window to be reachable.
constexpr int64_t kGripHeight = 24;
constexpr int64_t kGripMinWidth = 100;

// A rectangle in 64 bits: stored numbers may be anything up to 2^31 - 1.
struct Box {
    int64_t x, y, w, h;
};

int64_t overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1)
{
    return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// True when enough of the window's title strip lies on the screen to take hold of it.
bool gripOn(const Box& b, const QRect& screen)
{
    const int64_t gripHeight = std::min(b.h, kGripHeight);
    const int64_t wide = overlap(b.x, b.x + b.w, screen.x(), int64_t(screen.x()) + screen.width());
    const int64_t high = overlap(b.y, b.y + gripHeight, screen.y(), int64_t(screen.y()) + screen.height());
    return wide >= std::min(b.w, kGripMinWidth) && high >= std::min<int64_t>(gripHeight, 8) && wide > 0 && high > 0;
}

int64_t clampSize(int64_t value, int minimum, int room)
{
    return std::max<int64_t>(minimum, std::min<int64_t>(value, std::max(room, minimum)));
}

} // namespace

StoredBounds ParseStoredBounds(const std::string& text)
{
    // A field holds a number when both defaults give the same value.
    auto field = [&text](int index) -> std::optional<int> {
        const int32_t a = FieldAsInt(text, index, 0);
        if (a != FieldAsInt(text, index, 1))
            return std::nullopt;
        return a;
    };
    return {field(0), field(1), field(2), field(3)};
}

QRect PlaceStoredBounds(const StoredBounds& stored, const QRect& current, const QList<QRect>& screens,
                        const QSize& minimum)
{
    Box b{stored.left.value_or(current.x()), stored.top.value_or(current.y()),
          stored.width.value_or(current.width()), stored.height.value_or(current.height())};
    if (stored.Empty() || screens.isEmpty())
        return current;

    // The screen that holds most of the title strip, if any holds enough of it.
    const QRect* home = nullptr;
    int64_t best = 0;
    for (const QRect& s : screens) {
        if (!gripOn(b, s))
            continue;
        const int64_t shown = overlap(b.x, b.x + b.w, s.x(), int64_t(s.x()) + s.width());
        if (shown > best) {
            best = shown;
            home = &s;
        }
    }
    const QRect& screen = home ? *home : screens.front();
    const int64_t left = screen.x(), top = screen.y();
    const int64_t right = left + screen.width(), bottom = top + screen.height();
    if (stored.width && b.w != clampSize(b.w, minimum.width(), screen.width())) {
        // Cut to the screen, and onto it.
        b.w = clampSize(b.w, minimum.width(), screen.width());
        b.x = std::clamp<int64_t>(b.x, left, std::max(left, right - b.w));
    }
    if (stored.height && b.h != clampSize(b.h, minimum.height(), screen.height())) {
        b.h = clampSize(b.h, minimum.height(), screen.height());
        b.y = std::clamp<int64_t>(b.y, top, std::max(top, bottom - b.h));
    }
    if (!home || !gripOn(b, screen)) {
        b.x = left + (int64_t(screen.width()) - b.w) / 2;
        b.y = top + (int64_t(screen.height()) - b.h) / 2;
    }
    return QRect(int(b.x), int(b.y), int(b.w), int(b.h));
}

QSize FirstWindowSize(const QRect& available)
{
    // The design size: enough for the criteria beside the folder tree.
    constexpr int kDesignWidth = 814, kDesignHeight = 560;
    // A twentieth of the screen is left for the window's frame and title.
    const auto share = [](int room, int design) {
        const int most = std::max(room * 19 / 20, 1);
        return std::clamp(room * 3 / 4, std::min(design, most), most);
    };
    return {share(available.width(), kDesignWidth), share(available.height(), kDesignHeight)};
}

QList<QRect> AvailableScreens()
{
    QList<QRect> screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (const QScreen* s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen())
            screens.append(s->availableGeometry());
    return screens;
}

} // namespace vorlix
