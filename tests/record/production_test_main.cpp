#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);  // the SQL driver's plugin is found through it
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
