/*
 * Keeps the registered tests in one map, keyed by file name without folder or extension.
 * registerTest fills it during static initialisation; findTest and listTests read it afterwards,
 * the listing in name order.
 */
#include "test_registry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace kirralo::test {
namespace {

// Filled during static initialisation, so it must exist before the first registration asks.
std::map<std::string, Registration>& registry()
{
    static std::map<std::string, Registration> tests;
    return tests;
}

std::string nameOf(const char* file)
{
    std::string name = file;
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    // Only the last extension goes: "a.b.cpp" becomes "a.b".
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

bool registerTest(const Registration& registration)
{
    const std::string name = nameOf(registration.file);
    // emplace keeps the existing entry and reports false for a duplicate, which ends the program
    // rather than dropping a test unnoticed.
    if (!registry().emplace(name, registration).second) {
        std::fprintf(stderr, "two test files are named %s\n", name.c_str());
        std::abort();
    }
    return true;
}

const Registration* findTest(const char* name)
{
    const auto it = registry().find(name);
    return it == registry().end() ? nullptr : &it->second;
}

void listTests()
{
    for (const auto& [name, registration] : registry())
        std::printf("%s\n", name.c_str());
}

} // namespace kirralo::test
