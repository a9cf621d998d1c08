#pragma once

// Windows start-up of the host: console, COM and the command line. Plain Win32, no Qt, so that
// it can be compile-checked with a cross compiler.
#ifdef _WIN32
#include <string>
#include <vector>

void winOpenDebugConsole();
void winAttachConsole();
void winInitialiseCom();
void winUninitialiseCom();
std::string winToUtf8(const wchar_t* wide);
std::vector<std::string> winCollectArgumentsUtf8();

#ifdef QT_CORE_LIB
#include <QByteArrayList>
inline QByteArrayList winCollectArguments()
{
    QByteArrayList out;
    for (const auto& a : winCollectArgumentsUtf8())
        out.append(QByteArray::fromStdString(a));
    return out;
}
#endif
#endif
