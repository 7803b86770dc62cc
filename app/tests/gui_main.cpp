// The window tests run offscreen with one application object for all.
#include <QApplication>
#include <gtest/gtest.h>
#include "test_support/scratch_dir.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The configuration file falls back to the user's folder: keep it here.
    qputenv("XDG_CONFIG_HOME", ::talvo::scratch::Root().string().c_str());
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
