#pragma once
#include <optional>
#include <string>

#include <QList>
#include <QRect>
#include <QSize>

namespace vorlix {

// The fields of a stored "Bounds" text that hold a number: left, top, width, height.
struct StoredBounds {
    std::optional<int> left, top, width, height;
    bool Empty() const { return !left && !top && !width && !height; }
};
StoredBounds ParseStoredBounds(const std::string& text);

// Where a window goes whose bounds come from the settings file. current holds the
// window's frame position and inner size now, which stand in for missing fields;
// screens are the available geometries of the screens, the primary one first.
// A stored size is cut to the screen the window lands on (a stored size of
// 2147483647 would make a window of as many pixels as the system allows), and a
// window whose title strip lies off every screen comes back centred on the primary
// one. Fields that were not stored keep the current values unchanged.
QRect PlaceStoredBounds(const StoredBounds& stored, const QRect& current, const QList<QRect>& screens,
                        const QSize& minimum);

// The size of a window without stored bounds on a screen with this available
// geometry: three quarters of it each way, not below the design size where the
// screen has room for that, never beyond 95 % of it (the rest for the frame).
QSize FirstWindowSize(const QRect& available);

// The available geometries of the screens, the primary one first.
QList<QRect> AvailableScreens();

} // namespace vorlix
