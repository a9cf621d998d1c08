#pragma once

#include "display_setup.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>

// The main() of a benchmark program: the Qt application it needs (QCoreApplication,
// QGuiApplication or QApplication), headless, then every benchmark that the arguments select.
// A program run with QT_QPA_PLATFORM=xcb shows its windows on that X display instead (scripts/bench
// gives the sale screen a headless X server at 1366 x 768): what a display adds to painting, the
// copy of each frame to the server, counts as a cashier meets it.
// The headless screen as large as the windows the benchmarks show (its own default is 800 px
// wide): a kinetic list hands a held-back press on to the widget under the finger on the screen,
// so a tap past the screen's edge would reach nothing.
inline void useLargeHeadlessScreen()
{
    static QTemporaryFile config(QDir::tempPath() + QStringLiteral("/bench-screen-XXXXXX.json"));
    if (!config.isOpen() && config.open()) {
        config.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,
                         "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
        config.flush();
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

template <class Application>
int runBenchmarks(int argc, char** argv)
{
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("xcb"))
        useLargeHeadlessScreen();
    prepareDisplay(); // as the terminal's host does
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
