#include "wait_for.h"

#include <QDeadlineTimer>
#include <QTest>

namespace tarkelo::testing {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    // qWaitFor sleeps up to 10 ms between its passes, long enough to miss a state that lasts
    // less than a tick (all three motors OK between a reply and the next 20 ms poll). Slices of
    // one millisecond look at the condition after every pass, a millisecond apart.
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (QTest::qWaitFor(condition, 1))
            return true;
    } while (!deadline.hasExpired());
    return false;
}

}  // namespace tarkelo::testing
