// The frame limiter holds back a redraw asked for soon after the last one; it must still draw it
// once the frame is over, or the window would stop showing changes altogether (Qt asks for the
// next redraw only after the one it sent has been handled).
#include "widgets/frame_limiter.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "wait_for.h"

namespace tarkelo::testing {
namespace {

class CountedWindow : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(FrameLimiter, ChangesInQuickSuccessionAreAllDrawn) {
    CountedWindow window;
    window.resize(60, 40);
    window.installEventFilter(new FrameLimiter(&window));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(WaitFor([&] { return window.paints > 0; }));
    // Each change comes right after the frame that drew the one before: held back, then drawn.
    for (int change = 1; change <= 5; ++change) {
        const int before = window.paints;
        window.update();
        EXPECT_TRUE(WaitFor([&] { return window.paints > before; }, 2000)) << "change " << change;
    }
}

}  // namespace
}  // namespace tarkelo::testing
