/*
 * Computes start rectangles from plain geometry, without widgets. KeepTitleBarOnScreen keeps a
 * client rectangle when a grab-wide piece of its title bar lies wholly on one screen, and
 * otherwise clamps it onto the screen its frame overlaps most; DefaultMainGeometry centres a
 * capped size on one screen.
 */
#include "windowplacement.h"

#include <algorithm>

namespace {
// Enough of a title bar to grab and drag the window with.
constexpr int kGrabWidth = 100;
constexpr int kMainWidth = 1000;
constexpr int kMainHeight = 700;

// Invalid rectangles, such as the intersection of disjoint ones, count as area 0.
qint64 Area(const QRect& r) {
    return r.isValid() ? qint64(r.width()) * r.height() : 0;
}
} // namespace

QRect KeepTitleBarOnScreen(const QRect& client, const QList<QRect>& screens, int titleBar) {
    if (screens.isEmpty() || !client.isValid())
        return client;
    // The strip is at least one pixel high, so a titleBar of 0 still tests the client's top edge.
    const QRect strip(client.left(), client.top() - titleBar, client.width(), std::max(titleBar, 1));
    for (const QRect& s : screens) {
        const QRect onScreen = strip & s;
        // The whole strip height must be on the screen; a client narrower than kGrabWidth, say 60
        // px, needs all 60 px visible.
        if (onScreen.height() == strip.height() && onScreen.width() >= std::min(kGrabWidth, client.width()))
            return client;
    }
    const QRect frame = client.adjusted(0, -titleBar, 0, 0);
    const QRect* target = &screens.first();
    for (const QRect& s : screens)
        if (Area(frame & s) > Area(frame & *target))
            target = &s;
    const QRect& s = *target;
    const int width = std::min(client.width(), s.width());
    // Example: screen 0,0 1920x1080, titleBar 30, client at 1800,10 sized 800x600. Size stays
    // 800x600, left is clamped to 1920-800 = 1120 and top to 30, the lowest top that leaves the
    // title bar on screen.
    const int height = std::min(client.height(), std::max(1, s.height() - titleBar));
    const int left = std::clamp(client.left(), s.left(), s.left() + s.width() - width);
    const int top = std::clamp(client.top(), s.top() + titleBar,
                               std::max(s.top() + titleBar, s.top() + s.height() - height));
    return {left, top, width, height};
}

QRect DefaultMainGeometry(const QRect& screen, int titleBar) {
    const int width = std::min(kMainWidth, screen.width());
    const int height = std::min(kMainHeight, std::max(1, screen.height() - titleBar));
    const int left = screen.left() + (screen.width() - width) / 2;
    // The top never goes above the screen top plus the title bar, even when the height fills the
    // screen.
    const int top = std::max(screen.top() + titleBar, screen.top() + (screen.height() - height) / 2);
    return {left, top, width, height};
}
