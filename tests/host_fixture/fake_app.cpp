// Plays the app library for the host test: writes the arguments it received, one per line, to
// the file named by KIRRALO_FAKE_APP_OUT, describes the window it is shown in to the file named by
// KIRRALO_FAKE_APP_WINDOW_OUT, then closes that window.
#include "app_entry_abi.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

extern "C" Q_DECL_EXPORT QWidget* kirralo_app_main(const KirraloAppStart* start)
{
    QFile out(qEnvironmentVariable("KIRRALO_FAKE_APP_OUT"));
    if (out.open(QIODevice::WriteOnly)) {
        out.write("route=" + QByteArray(start->initialRoute) + "\n");
        for (int i = 0; i < start->argc; ++i)
            out.write(QByteArray(start->argv[i]) + "\n");
    }
    if (qEnvironmentVariableIsSet("KIRRALO_FAKE_APP_NO_VIEW"))
        return nullptr;
    auto* view = new QLabel(QStringLiteral("fake app"));
    QTimer::singleShot(50, view, [view] {
        QWidget* window = view->window();
        QFile described(qEnvironmentVariable("KIRRALO_FAKE_APP_WINDOW_OUT"));
        if (described.open(QIODevice::WriteOnly)) {
            auto rect = [](const QRect& r) {
                return QByteArray::number(r.x()) + ',' + QByteArray::number(r.y()) + ',' + QByteArray::number(r.width())
                    + ',' + QByteArray::number(r.height());
            };
            described.write("title=" + window->windowTitle().toUtf8() + "\n");
            described.write(QByteArray("frameless=")
                            + (window->windowFlags().testFlag(Qt::FramelessWindowHint) ? "1" : "0") + "\n");
            described.write("geometry=" + rect(window->geometry()) + "\n");
            described.write("screen=" + rect(QGuiApplication::primaryScreen()->geometry()) + "\n");
        }
        window->close();
    });
    return view;
}
