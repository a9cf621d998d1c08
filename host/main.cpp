/*
 * Starts the terminal: prepares the process, joins the window and the printer channel through one
 * messenger, loads the app into the window and runs the event loop until it ends. A failed load
 * prints the window's reason and exits with 1.
 */
#include "display_setup.h"
#include "host_window.h"
#include "messenger.h"
#include "printer_channel_handler.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <cstdio>

#ifdef Q_OS_WIN
#include "windows/win_printer_backend.h"
#include "windows/win_startup.h"
#else
#include "posix_printer_backend.h"
#endif

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    winAttachConsole();
    winInitialiseCom();
    const QByteArrayList arguments = winCollectArguments();
#endif
    // Must come before QApplication, whose platform plugin reads the variable when it starts.
    prepareDisplay();
    QApplication app(argc, argv);
#ifndef Q_OS_WIN
    // Everything but the program name, as UTF-8.
    QByteArrayList arguments;
    // Read after QApplication is built, because that takes Qt's own options, such as -platform,
    // out of the list.
    const QStringList all = QCoreApplication::arguments();
    for (int i = 1; i < all.size(); ++i)
        arguments.append(all[i].toUtf8());
#endif

    // The platform's initial route picks the cashier application or the customer display.
    QString route = qEnvironmentVariable("KIRRALO_INITIAL_ROUTE");
    if (route.isEmpty())
        route = QStringLiteral("/");

    LocalMessenger messenger;
    auto* window = new HostWindow(arguments, route, &messenger);

    // The printer channel answers from the start, before the app library makes its first call.
#ifdef Q_OS_WIN
    WinPrinterBackend printers;
#else
    PosixPrinterBackend printers;
#endif
    // The window may be deleted while the handler still exists; the QPointer then turns null and
    // the callback answers false.
    QPointer<HostWindow> windowRef(window);
    PrinterChannelHandler printerChannel(printers, [windowRef] {
        if (!windowRef)
            return false;
        windowRef->showMinimized();
        return true;
    });
    printerChannel.registerOn(messenger);

    const QString dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    if (!window->createWindow(dataDir)) {
        std::fprintf(stderr, "kirralo: %s\n", qPrintable(window->lastError()));
        delete window;
#ifdef Q_OS_WIN
        winUninitialiseCom();
#endif
        return 1;
    }
    // Set only once loading has succeeded, since the failure path above deletes the window itself.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    app.exec();
#ifdef Q_OS_WIN
    winUninitialiseCom();
#endif
    return 0;
}
