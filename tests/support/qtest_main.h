#pragma once
// Entry point of the QtTest programs, in place of QTEST_MAIN: the QApplication is set up as the
// program sets itself up (fonts, Qt's Korean texts, the title), so the screens under test show
// what the user sees.
#include "widgets/application.h"

#include <QApplication>
#include <QtTest>

#define KELDA_QTEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        kelda::ui::setUpApplication();                                                                                 \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
