// main() of each test program: `tests_<kind> <test name> [QtTest arguments]` runs one test file's
// class in a process of its own, as its own program did, so no state leaks between classes.
#include "test_registry.h"

#include <cstring>
#include <memory>
#include <vector>
#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#endif
#if defined(QT_GUI_LIB)
#include <QGuiApplication>
#endif

int main(int argc, char** argv)
{
    using kirralo::test::AppKind;
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s <test> [QtTest arguments]; the tests:\n", argv[0]);
        kirralo::test::listTests();
        return argc < 2 ? 2 : 0;
    }
    const auto* test = kirralo::test::findTest(argv[1]);
    if (!test) {
        std::fprintf(stderr, "no test named %s; the tests:\n", argv[1]);
        kirralo::test::listTests();
        return 2;
    }

    // The test's name stands as the program's, so the application name (and the folders
    // QStandardPaths derives from it) stays the test's own, as when each test was a program.
    std::vector<char*> args(argv + 1, argv + argc);
    args.push_back(nullptr);
    int count = argc - 1;
    char** arguments = args.data();

    test->initMain();
    std::unique_ptr<QCoreApplication> app;
    switch (test->app) {
    case AppKind::None: break;
    case AppKind::Core: app = std::make_unique<QCoreApplication>(count, arguments); break;
    case AppKind::Gui:
#if defined(QT_GUI_LIB)
        app = std::make_unique<QGuiApplication>(count, arguments);
#endif
        break;
    case AppKind::Widgets:
#if defined(QT_WIDGETS_LIB)
        app = std::make_unique<QApplication>(count, arguments);
#endif
        break;
    }
    if (!app && test->app != AppKind::None) {
        std::fprintf(stderr, "%s needs an application this program does not link\n", argv[1]);
        return 2;
    }
    if (app)
        app->setAttribute(Qt::AA_Use96Dpi, true);
    return test->run(count, arguments);
}
