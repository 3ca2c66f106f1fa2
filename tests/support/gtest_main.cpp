// Entry point of the GoogleTest programs: a QApplication on the offscreen platform, set up as
// the program sets itself up, so that logic tests can paint, print to PDF and use Qt SQL like
// the program does.
#include "widgets/application.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    kelda::ui::setUpApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
