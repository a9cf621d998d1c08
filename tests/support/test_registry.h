#pragma once
// Every test file of a kind links into one program (tests_unit, tests_integration, tests_ui), so a
// file registers its test class instead of defining main(); the program runs the class named by
// its first argument, with the application QtTest's own main would have made for that file.
#include <QtTest>

namespace kirralo::test {

enum class AppKind { None, Core, Gui, Widgets };

struct Registration {
    const char* file; // the class is named after its file: test_cart.cpp runs as "test_cart"
    AppKind app;
    void (*initMain)();
    int (*run)(int argc, char** argv);
};

bool registerTest(const Registration& registration);
const Registration* findTest(const char* name);
void listTests();

} // namespace kirralo::test

#define KIRRALO_TEST_REGISTER_(TestObject, kind)                                                                       \
    namespace {                                                                                                        \
    [[maybe_unused]] const bool kirraloTestRegistered = ::kirralo::test::registerTest(                                 \
        {__FILE__, kind, [] { QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); },                    \
         [](int argc, char** argv) {                                                                                   \
             TestObject tc;                                                                                            \
             QTEST_SET_MAIN_SOURCE_PATH                                                                                \
             return QTest::qExec(&tc, argc, argv);                                                                     \
         }});                                                                                                          \
    }

// As QTEST_MAIN: a QApplication where Widgets is linked, else a QGuiApplication where Gui is.
#if defined(QT_WIDGETS_LIB)
#define KIRRALO_TEST_MAIN(TestObject) KIRRALO_TEST_REGISTER_(TestObject, ::kirralo::test::AppKind::Widgets)
#elif defined(QT_GUI_LIB)
#define KIRRALO_TEST_MAIN(TestObject) KIRRALO_TEST_REGISTER_(TestObject, ::kirralo::test::AppKind::Gui)
#else
#define KIRRALO_TEST_MAIN(TestObject) KIRRALO_TEST_REGISTER_(TestObject, ::kirralo::test::AppKind::Core)
#endif
#define KIRRALO_TEST_GUILESS_MAIN(TestObject) KIRRALO_TEST_REGISTER_(TestObject, ::kirralo::test::AppKind::Core)
#define KIRRALO_TEST_APPLESS_MAIN(TestObject) KIRRALO_TEST_REGISTER_(TestObject, ::kirralo::test::AppKind::None)
