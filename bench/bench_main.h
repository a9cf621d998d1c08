#pragma once

#include <QByteArray>
#include <benchmark/benchmark.h>

// The main() of a benchmark program: the Qt application it needs (QCoreApplication,
// QGuiApplication or QApplication), headless, then every benchmark that the arguments select.
template <class Application>
int runBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
