// The exported entry point of the app library, looked up by the host program.
#include "app_entry_abi.h"
#include "root/app_main.h"
#include "shell/host_link.h"

#include <QString>

extern "C" Q_DECL_EXPORT QWidget* kirralo_app_main(const KirraloAppStart* start)
{
    // The host hands over its arguments; the terminal reads none of them.
    HostLink::setMessenger(start ? start->messenger : nullptr);
    const QString route = start && start->initialRoute ? QString::fromUtf8(start->initialRoute) : QStringLiteral("/");
    return AppMain::createRootView(route);
}
