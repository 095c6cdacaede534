#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// The controls' tests need a QApplication; run directly, they use the offscreen platform too.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
