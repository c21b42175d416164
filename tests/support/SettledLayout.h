#pragma once

// When a test may click a view: once it stands still. A view counts as settled once two looks in
// a row find it in the same place, with the view given the chance to move between them. What
// moves it comes late or takes several frames: a page's late parts (the phone banner, the gauge,
// a row of chips) push down what is below them, positioners and layouts place their items at the
// next polish, and a chip that sizes itself to its text may grow over a few frames. A click
// aimed before that lands where the view no longer is.

#include <QRect>
#include <QTest>

namespace pelto::testing {

// The rectangle `look` gives (empty while the view is not shown) once two looks in a row agree;
// `between` runs between two looks and lets the view move on; it returns false to give up (the
// process that shows the view has ended). An empty rectangle when the view did not settle within
// `ms`.
template <typename Look, typename Between>
QRect waitSettled(Look &&look, Between &&between, int ms) {
    QRect previous;
    QRect rect;
    bool gaveUp = false;
    const bool settled = QTest::qWaitFor(
        [&] {
            previous = rect;
            rect = look();
            if (!rect.isEmpty() && rect == previous)
                return true;
            gaveUp = !between();
            return gaveUp;
        },
        ms);
    return settled && !gaveUp ? rect : QRect();
}

} // namespace pelto::testing
