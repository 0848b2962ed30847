// main for window tests: a QApplication on the offscreen platform, so the tests
// run without a display (ctest sets the platform too; this covers running a
// test program by hand and the test listing at build time).
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's file dialog remembers its last folder under the user's config
    // folder; the tests' dialogs remember into a folder of this test
    // program's own instead, so that tests run side by side (ctest -j) never
    // read what another one's dialog kept.
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // QApplication takes the locale from the environment; the tests compare
    // the system's causes in English, whoever runs them.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
