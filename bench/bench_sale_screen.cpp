// What a tap costs on the sale screen: from the finger lifting off a product's tile to the
// repainted cart and the first frame of the picture flying to it, with a long order in the cart,
// in wall time as the cashier waits for it. The goal is half a frame (8 ms) at 200 lines. Then
// what one whole flight costs in CPU (the goal is 30 ms), while the rest of the screen stands
// still, and how far apart its frames land (the goal is 17 ms, a frame at 60 a second). Each tap
// pushes the cart to the stand-in back office (its own process, so its CPU is not counted) as at
// the counter: the write's record put in the data folder first, the request, the answer. The same
// tap at 200 lines is timed again while another program writes and syncs 200 MB in a loop on the
// data folder's disk (a backup, an update, the till's own logs): the record goes to the disk off
// the tap's thread, so the tap should not feel it.
// scripts/bench runs this program on a headless X display at 1366 x 768, the window filling it
// with the product grid in view.
// `bench_sale_screen --look=DIR [--look-language=km]` flies one product to the cart on the display
// and saves the screen at a few points of the flight as DIR/flight-*.png, to be looked at.
#include "backoffice_fixture.h"
#include "bench_main.h"
#include "l10n/app_localizations.h"
#include "models/service_type.h"
#include "models/shift.h"
#include "order_seed.h"
#include "screens/sale/flying_item.h"
#include "screens/sale/pos_screen.h"
#include "screens/sale/product_grid.h"
#include "services/api_service.h"
#include "shell/app_fonts.h"
#include "shell/app_frame.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/shifts/shifts.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/prctl.h>

namespace {
Product product(int id, double price)
{
    Product p;
    p.id = id;
    p.name = QStringLiteral("Product %1").arg(id);
    p.price = price;
    p.categoryId = 1;
    return p;
}

struct SaleScreen {
    // The stand-in back office in a process of its own, so that only the terminal's CPU counts.
    BackofficeFixture backOffice;
    PosState state;
    LayerStack window;
    PosScreen* screen = nullptr;

    // A cart of `lines` lines out of products 101 and up; the grid shows products 1 and up.
    explicit SaleScreen(int lines, const QString& language = QStringLiteral("en"))
    {
        // The faces the terminal registers at start-up, so that texts are shaped as on the till.
        AppFonts::registerBundledFonts();
        state.isLoading = false;
        state.settings().setLanguage(language);
        // As the terminal's root does when the language or the theme is set: the texts follow the
        // default locale, the widgets the theme's palette.
        QLocale::setDefault(QLocale(AppFrame::resolveLocale(AppLocalizations::normalizeLanguageCode(language))));
        window.setPalette(Look::palette(AppTheme::forMode(false)));
        state.shifts().activeShift = Shift{};
        state.order().presetServiceType(ServiceType::takeaway);
        Category category;
        category.id = 1;
        category.name = QStringLiteral("Menu");
        state.catalogue().categories = {category};
        for (int id = 1; id <= 400; ++id)
            state.catalogue().products.append(product(id, 1.0 + id % 7));
        // Each tap pushes the cart to the back office as at the counter, the write's record put in
        // the data folder before it goes and dropped when the answer comes.
        if (qEnvironmentVariableIsEmpty("KIRRALO_BACKOFFICE"))
            qputenv("KIRRALO_BACKOFFICE", (QCoreApplication::applicationDirPath() + "/../backoffice").toLocal8Bit());
        QString error;
        if (!backOffice.start(&error))
            qFatal("the stand-in back office did not start: %s", qPrintable(error));
        backOffice.aim(state.api());
        // As the terminal shows itself: a frameless window over the whole screen (1366 x 768 on
        // the benchmark's X display; the headless screen is larger).
        window.setWindowFlags(Qt::FramelessWindowHint);
        const QRect available = QGuiApplication::primaryScreen()->geometry();
        window.setGeometry(QRect(available.topLeft(), QSize(1366, 768).boundedTo(available.size())));
        screen = new PosScreen(state);
        window.setPage(screen);
        window.show();
        QElapsedTimer waited;
        waited.start();
        while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        for (int i = 0; i < lines; ++i)
            state.order().addToCart(state.catalogue().products.at(100 + i), DiscountType::percentage, {}, 0);
        QApplication::processEvents();
    }

    // The products whose whole tile is in view, and where to tap each (viewport coordinates).
    QList<QPoint> visibleTiles() const
    {
        ProductGrid* grid = screen->productGrid();
        QWidget* viewport = grid->findChild<QAbstractItemView*>()->viewport();
        QList<QPoint> taps;
        for (int id = 1; id <= 100; ++id) {
            const QRect tile = grid->tileRect(id);
            const QRect inView(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
            if (tile.isValid() && inView.contains(tile))
                taps << viewport->mapFromGlobal(tile.center());
        }
        return taps;
    }
    QWidget* viewport() const { return screen->productGrid()->findChild<QAbstractItemView*>()->viewport(); }
    // A finger's press and lift on the tile, as the window hands them to the grid.
    void tap(const QPoint& at) const
    {
        QWidget* target = viewport();
        const QPointF global = target->mapToGlobal(QPointF(at));
        // A lift a tenth of a second after the press, taps a second apart: a tap, not a fling.
        static quint64 clock = 0;
        clock += 1000;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, {});
        press.setTimestamp(clock);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, {}, {});
        release.setTimestamp(clock + 100);
        QApplication::sendEvent(target, &release);
    }
    QList<FlyingItem*> flights() const { return window.findChildren<FlyingItem*>(); }
};

// Another program writing 200 MB and syncing it, again and again, into `folder` (on the disk of the
// terminal's data), until it goes.
class DiskWriter {
public:
    explicit DiskWriter(const QString& folder)
    {
        m_ballast = QDir(folder).filePath(QStringLiteral("disk-writer-ballast"));
        // It goes with the benchmark, even one that crashed: a loop left behind would keep the disk busy.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral("sh"),
                        {QStringLiteral("-c"),
                         QStringLiteral("while :; do dd if=/dev/zero of=\"$0\" bs=1M count=200 conv=fsync "
                                        "status=none || exit 1; done"),
                         m_ballast});
        m_process.waitForStarted();
    }
    ~DiskWriter()
    {
        m_process.kill();
        m_process.waitForFinished();
        QFile::remove(m_ballast);
    }
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;
    bool writing() const { return m_process.state() == QProcess::Running; }
    // Some of the ballast has reached the file: the writes are under way.
    bool begun() const { return QFileInfo(m_ballast).size() > 0; }

private:
    QProcess m_process;
    QString m_ballast;
};

// When each frame of a flight is painted: the gaps between them are what the eye sees.
class FrameClock : public QObject {
public:
    explicit FrameClock(QObject* flight)
    {
        if (flight)
            flight->installEventFilter(this);
    }
    QList<qint64> paintedAtNs;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            paintedAtNs << m_clock.nsecsElapsed();
        return false;
    }

private:
    QElapsedTimer m_clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

void tapsToRepaintedCart(benchmark::State& run, bool besideADiskWriter)
{
    const int lines = int(run.range(0));
    SaleScreen sale(lines);
    const QList<QPoint> taps = sale.visibleTiles();
    if (taps.isEmpty()) {
        run.SkipWithError("no tile in view");
        return;
    }
    std::optional<DiskWriter> disk;
    if (besideADiskWriter) {
        disk.emplace(sale.state.preferences().folder());
        QElapsedTimer waited;
        waited.start();
        while (disk->writing() && !disk->begun() && waited.elapsed() < 5000)
            QThread::msleep(10);
        if (!disk->writing() || !disk->begun()) {
            run.SkipWithError("the disk writer did not start");
            return;
        }
    }
    int next = 0;
    bool grew = false;
    QList<double> pushedMs; // from the tap to its push answered: what a checkout right after waits for
    QElapsedTimer sinceTap;
    for (auto _ : run) {
        // A product not yet in the cart, so the cart grows by one line as at the counter.
        sinceTap.start();
        sale.tap(taps.at(next % taps.size()));
        ++next;
        // Delivers the change and paints what it made dirty (the cart), until the flight's first
        // frame is painted too: a window of its own paints once the display has shown it.
        QPointer<FlyingItem> flight = sale.flights().value(0);
        FrameClock clock(flight);
        QApplication::processEvents();
        while (flight && clock.paintedAtNs.isEmpty())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        run.PauseTiming();
        grew = grew || sale.state.order().items().size() > lines;
        // The tap's push ends (its record on the disk, then the request and its answer) before the
        // next tap, which at the counter comes a second later.
        while (sale.state.order().isSyncingOrder())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        pushedMs << sinceTap.nsecsElapsed() / 1e6;
        const qsizetype flights = sale.flights().size();
        qDeleteAll(sale.flights()); // each flight is measured on its own below
        if (next % taps.size() == 0) {
            kit::seed(sale.state.order()).items.resize(lines);
            sale.state.order().notify();
        }
        QApplication::processEvents();
        if (flights != 1) {
            run.SkipWithError("the tap started no flight");
            break;
        }
        run.ResumeTiming();
    }
    // Asked as the taps go: the cart is cut back to its lines after each round of the tiles.
    if (!grew)
        run.SkipWithError("the taps added nothing to the cart");
    // The pushes went all the way: the back office took the cart's writes.
    int written = 0;
    for (const auto& entry : sale.backOffice.settledJournal()) {
        const std::string method = entry.value("method", std::string());
        if ((method == "POST" || method == "PUT") && entry.value("path", std::string()).rfind("/api/orders", 0) == 0)
            ++written;
    }
    run.counters["order_writes"] = written;
    if (!pushedMs.isEmpty()) {
        std::sort(pushedMs.begin(), pushedMs.end());
        run.counters["push_answered_median_ms"] = pushedMs.at(pushedMs.size() / 2);
    }
    if (written == 0 || !sale.state.order().activeOrderId())
        run.SkipWithError("the back office made no order of the cart's pushes");
    if (disk && !disk->writing())
        run.SkipWithError("the disk writer stopped");
}
void tapToRepaintedCart(benchmark::State& run) { tapsToRepaintedCart(run, false); }
BENCHMARK(tapToRepaintedCart)->Arg(20)->Arg(200)->UseRealTime()->Unit(benchmark::kMillisecond);
void tapBesideADiskWriter(benchmark::State& run) { tapsToRepaintedCart(run, true); }
BENCHMARK(tapBesideADiskWriter)->Arg(200)->UseRealTime()->Unit(benchmark::kMillisecond);

// A whole flight from tap to landing, the process's CPU: every frame it paints, what lies beneath
// it paints again, and each frame's copy to the display. Beside it the frames' spacing: the
// largest gap between two frames of a flight and the median gap, and the frames a flight paints.
void wholeFlight(benchmark::State& run)
{
    SaleScreen sale(200);
    const QList<QPoint> taps = sale.visibleTiles();
    if (taps.isEmpty()) {
        run.SkipWithError("no tile in view");
        return;
    }
    int next = 0;
    QList<double> gapsMs;
    double frames = 0;
    for (auto _ : run) {
        sale.tap(taps.at(next++ % taps.size()));
        QPointer<FlyingItem> flight = sale.flights().value(0);
        if (!flight) {
            run.SkipWithError("the tap started no flight");
            break;
        }
        // The tap launched the flight; its first frame paints with the events that follow.
        FrameClock clock(flight);
        while (flight)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        run.PauseTiming();
        frames += clock.paintedAtNs.size();
        for (qsizetype i = 1; i < clock.paintedAtNs.size(); ++i)
            gapsMs << (clock.paintedAtNs[i] - clock.paintedAtNs[i - 1]) / 1e6;
        kit::seed(sale.state.order()).items.resize(200);
        sale.state.order().notify();
        QApplication::processEvents();
        run.ResumeTiming();
    }
    if (gapsMs.isEmpty())
        return;
    std::sort(gapsMs.begin(), gapsMs.end());
    run.counters["frame_gap_max_ms"] = gapsMs.last();
    run.counters["frame_gap_median_ms"] = gapsMs.at(gapsMs.size() / 2);
    run.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(wholeFlight)->MeasureProcessCPUTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// One flight on the display, the screen saved at the first frame and as the flight passes a
// fifth, two fifths ... of its way.
int lookAtFlight(const QString& folder, const QString& language)
{
    SaleScreen sale(3, language);
    const QList<QPoint> taps = sale.visibleTiles();
    if (taps.isEmpty())
        return 1;
    QDir().mkpath(folder);
    sale.tap(taps.at(taps.size() / 2));
    QPointer<FlyingItem> flight = sale.flights().value(0);
    FrameClock clock(flight);
    qreal next = 0;
    while (flight) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (flight && !clock.paintedAtNs.isEmpty() && flight->progress() >= next) {
            const QString name = QStringLiteral("%1/flight-%2-%3-%4.png")
                                     .arg(folder, language)
                                     .arg(sale.window.width())
                                     .arg(qRound(flight->progress() * 100), 3, 10, QLatin1Char('0'));
            if (!QGuiApplication::primaryScreen()->grabWindow(0).save(name))
                return 1;
            next += 0.2;
        }
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QString look, language = QStringLiteral("en");
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--look=", 7) == 0)
            look = QString::fromLocal8Bit(argv[i] + 7);
        else if (std::strncmp(argv[i], "--look-language=", 16) == 0)
            language = QString::fromLocal8Bit(argv[i] + 16);
    }
    if (look.isEmpty())
        return runBenchmarks<QApplication>(argc, argv);
    prepareDisplay();
    QApplication app(argc, argv);
    return lookAtFlight(look, language);
}
