/*
 * Measures the start-up when the exit variable is set and ends the process with the outcome. mark
 * collects timed steps in one list shared by the whole process, and two event filters watch for
 * paints: one for the window's first, one for the sale screen and its product grid. The second
 * filter logs the list and quits with 0 once the grid paints, or logs a reason and quits with 1.
 * Without the variable the public functions return early.
 */
#include "root/first_paint_exit.h"

#include "screens/sale/pos_screen.h"
#include "screens/sale/product_grid.h"
#include "shell/log_service.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/shifts/shifts.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <ctime>

namespace {
constexpr const char* kExitVariable = "KIRRALO_EXIT_AFTER_SALE_PAINT";

// Read once and kept. -1 means the variable is unset, which is what the callers' "< 0" tests look
// for; text that is no number parses as 0 and so counts as set.
qint64 launchNs()
{
    static const qint64 launch = qEnvironmentVariableIsSet(kExitVariable) ? qgetenv(kExitVariable).toLongLong() : -1;
    return launch;
}

double sinceLaunchMs(qint64 launch)
{
    // The launch moment counts from the epoch, so this needs the system clock; a steady clock has
    // another origin.
    const qint64 nowNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Subtracted as integers first: nanoseconds since the epoch are too large for a double to hold
    // exactly. A difference of 1500000 gives 1.5.
    return double(nowNs - launch) / 1e6;
}

// CPU time adds up over all threads, so it can exceed the wall time it is logged beside.
double processCpuMs()
{
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
}

QStringList& marks()
{
    static QStringList taken;
    return taken;
}

// The first paint of the window, whatever page it shows.
class FirstPaintMark : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            FirstPaintExit::mark("first paint");
            // Deferred, because the filter is still running inside its own call.
            deleteLater();
        }
        // The paint goes on to the widget, so the mark is taken just before the drawing.
        return false;
    }
};

// Ends in one of three ways: the grid paints, the screen paints in a state that cannot lead there,
// or the minute runs out. m_done lets only the first of them count. The screen owns the watch, so
// both go together.
class CataloguePaintWatch : public QObject {
public:
    CataloguePaintWatch(PosScreen* screen, const PosState& state, qint64 launchNs)
        : QObject(screen), m_screen(screen), m_state(state), m_launchNs(launchNs)
    {
        // An item view draws on its viewport, so that is the widget to watch. It is fetched once,
        // so the grid must already hold its view here.
        m_viewport = screen->productGrid()->findChild<QAbstractItemView*>()->viewport();
        screen->installEventFilter(this);
        m_viewport->installEventFilter(this);
        QTimer::singleShot(60000, this, [this] { fail(QStringLiteral("nothing painted within a minute")); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_done || m_state.isLoading)
            return false;
        const bool sale = m_screen->route() == PosScreen::Route::sale;
        // The route is tested before the products, so a closed shift is not reported as an empty
        // menu. A screen paint on the sale route with products loaded decides nothing and leaves
        // it to the grid's own paint.
        if (watched == m_screen && !sale) {
            fail(m_state.shifts().activeShift ? QStringLiteral("another page shows")
                                              : QStringLiteral("no shift is open (the Open Shift page shows)"));
        } else if (watched == m_screen && m_state.catalogue().products.isEmpty()) {
            fail(QStringLiteral("no product loaded"));
        } else if (watched == m_viewport && sale) {
            m_done = true;
            // The grid's tiles paint in this pass: the queued call runs once the frame is drawn.
            QTimer::singleShot(0, this, [this] {
                FirstPaintExit::mark("catalogue painted");
                LogService::info(QStringLiteral("start-up marks: ") + marks().join(QStringLiteral(", ")));
                const Catalogue& catalogue = m_state.catalogue();
                LogService::info(QStringLiteral("sale screen painted after %1 ms with %2 products, %3 sizes")
                                     .arg(sinceLaunchMs(m_launchNs), 0, 'f', 1)
                                     .arg(catalogue.products.size())
                                     .arg(catalogue.productSizes.size()));
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    void fail(const QString& reason)
    {
        // The one-minute timer is not stopped by a success, so it can still arrive here
        // afterwards.
        if (m_done)
            return;
        m_done = true;
        LogService::info(QStringLiteral("start-up did not reach the sale screen's catalogue: ") + reason);
        QCoreApplication::exit(1);
    }

    PosScreen* m_screen;
    QWidget* m_viewport = nullptr;
    // Held by reference, so the store must outlive the screen.
    const PosState& m_state;
    qint64 m_launchNs;
    bool m_done = false;
};
} // namespace

void FirstPaintExit::watch(PosScreen* saleScreen, const PosState& state)
{
    // The sale page can be built again, for example after a new sign-in; only the first one is
    // watched.
    static bool watched = false;
    if (watched || !qEnvironmentVariableIsSet(kExitVariable))
        return;
    watched = true;
    mark("sale screen built");
    new CataloguePaintWatch(saleScreen, state, launchNs());
}

void FirstPaintExit::mark(const char* step)
{
    const qint64 launch = launchNs();
    if (launch < 0)
        return;
    // The step goes in first, so its text must not hold a marker such as %2, which the next arg
    // would fill.
    marks().append(QStringLiteral("%1 %2/%3 ms")
                       .arg(QLatin1String(step))
                       .arg(sinceLaunchMs(launch), 0, 'f', 1)
                       .arg(processCpuMs(), 0, 'f', 1));
}

void FirstPaintExit::watchFirstPaint(QWidget* window)
{
    if (launchNs() < 0 || !window)
        return;
    window->installEventFilter(new FirstPaintMark(window));
}
