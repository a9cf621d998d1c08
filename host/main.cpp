#include "host_window.h"
#include "messenger.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

#ifdef Q_OS_WIN
#include "windows/win_startup.h"
#endif

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    winAttachConsole();
    winInitialiseCom();
    const QByteArrayList arguments = winCollectArguments();
#endif
    QApplication app(argc, argv);
#ifndef Q_OS_WIN
    // Everything but the program name, as UTF-8.
    QByteArrayList arguments;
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
    const QString dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    if (!window->createWindow(dataDir)) {
        std::fprintf(stderr, "kirralo: %s\n", qPrintable(window->lastError()));
        delete window;
#ifdef Q_OS_WIN
        winUninitialiseCom();
#endif
        return 1;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    app.exec();
#ifdef Q_OS_WIN
    winUninitialiseCom();
#endif
    return 0;
}
