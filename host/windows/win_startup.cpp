/*
 * Gives a Windows process a console for its output, starts and ends COM on the calling thread, and
 * turns the UTF-16 command line into UTF-8 strings without the program name.
 */
#ifdef _WIN32
#include "win_startup.h"

// The other Windows headers need what <windows.h> defines.
#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>
#include <objbase.h>
#include <shellapi.h>

void winOpenDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

void winAttachConsole()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        winOpenDebugConsole();
}

void winInitialiseCom() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void winUninitialiseCom() { CoUninitialize(); }

std::string winToUtf8(const wchar_t* wide)
{
    if (!wide)
        return {};
    // With a length of -1 the count includes the terminator: "abc" gives 4 and an empty string 1.
    // That leaves 0 to mean failure, such as an unpaired surrogate refused by
    // WC_ERR_INVALID_CHARS.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, out.data(), size, nullptr, nullptr) == 0)
        return {};
    out.resize(static_cast<size_t>(size) - 1); // drop the terminator the size counted
    return out;
}

std::vector<std::string> winCollectArgumentsUtf8()
{
    std::vector<std::string> out;
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args)
        return out;
    // Index 0 is the program name. An argument that cannot be converted stays in the list as an
    // empty string, so the later ones keep their positions.
    for (int i = 1; i < count; ++i)
        out.push_back(winToUtf8(args[i]));
    LocalFree(args);
    return out;
}
#endif
