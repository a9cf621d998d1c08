/*
 * Measures the time from launch to the first finished frame and then ends the program. watch()
 * reads the launch moment from the environment and puts an event filter on the screen; the filter
 * waits for the first paint event, queues the log line and the exit, and lets events through
 * untouched.
 */
#include "ui/first_paint_exit.h"

#include "shell/log_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>

namespace {
constexpr const char* kVariable = "KIRRALO_EXIT_AFTER_SALE_PAINT";

class PaintWatch : public QObject {
public:
    // The screen is the parent, so the filter goes when the screen does.
    PaintWatch(QWidget* screen, qint64 launchNs) : QObject(screen), m_launchNs(launchNs) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_seen)
            return false;
        m_seen = true;
        // Children paint in the same pass as the screen: the queued call runs once the whole
        // frame has been drawn.
        QTimer::singleShot(0, this, [launchNs = m_launchNs] {
            // The wall clock is needed because the launch moment comes from another process as
            // time since the epoch. A difference of 1234567890 ns is logged as 1234.6 ms.
            const qint64 nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
            LogService::info(QStringLiteral("sale screen painted after %1 ms").arg(double(nowNs - launchNs) / 1e6, 0, 'f', 1));
            QCoreApplication::exit(0);
        });
        return false;
    }

private:
    qint64 m_launchNs;
    bool m_seen = false;
};
} // namespace

void FirstPaintExit::watch(QWidget* saleScreen)
{
    static bool watched = false;
    if (watched || !qEnvironmentVariableIsSet(kVariable))
        return;
    watched = true;
    // Text that is not a number gives 0, and the time is then counted from the epoch.
    const qint64 launchNs = qgetenv(kVariable).toLongLong();
    saleScreen->installEventFilter(new PaintWatch(saleScreen, launchNs));
}
