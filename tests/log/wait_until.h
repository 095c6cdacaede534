#pragma once

#include <QTest>
#include <functional>

namespace tarkelo::testing {

// Lets events run until the condition holds; false when it never does within five seconds.
inline bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        QTest::qWait(10);
    }
    return condition();
}

}  // namespace tarkelo::testing
