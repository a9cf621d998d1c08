// Plays the app library for the host test: writes the arguments it received, one per line, to
// the file named by KIRRALO_FAKE_APP_OUT, then closes the window it is shown in.
#include "app_entry_abi.h"

#include <QFile>
#include <QLabel>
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
    QTimer::singleShot(50, view, [view] { view->window()->close(); });
    return view;
}
