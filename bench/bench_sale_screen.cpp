// What a tap costs on the sale screen: from picking a product to the repainted window, with a
// long order in the cart. The goal is half a frame (8 ms) at 200 lines.
#include "bench_main.h"
#include "screens/sale/pos_screen.h"
#include "models/shift.h"
#include "state/active_order.h"
#include "state/catalogue.h"
#include "state/pos_state.h"
#include "state/shifts.h"
#include "state/terminal_settings.h"
#include "ui/layer_stack.h"

#include <QApplication>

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

void addToLongOrder(benchmark::State& run)
{
    PosState state;
    state.isLoading = false;
    state.settings().setLanguage(QStringLiteral("en"));
    state.shifts().activeShift = Shift{};
    state.order().serviceType = QStringLiteral("Takeaway");
    Category category;
    category.id = 1;
    category.name = QStringLiteral("Menu");
    state.catalogue().categories = {category};
    for (int id = 1; id <= 300; ++id)
        state.catalogue().products.append(product(id, 1.0 + id % 7));
    // Pushes to the back office are not part of the measure: keep the push loop "busy".
    state.order().isSyncingOrder = true;

    LayerStack window;
    window.resize(1366, 768);
    auto* screen = new PosScreen(state);
    window.setPage(screen);
    window.show();
    const int lines = int(run.range(0));
    for (int id = 1; id <= lines; ++id)
        state.order().addToCart(state.catalogue().products.at(id - 1), QStringLiteral("Percentage"), {}, 0);
    QApplication::processEvents();

    int next = lines;
    for (auto _ : run) {
        // A new line each time, so the cart grows by one as it does at the counter.
        screen->handleProductSelection(state.catalogue().products.at(next % 300));
        ++next;
        // Delivers the change and paints what it made dirty, as the next frame would.
        QApplication::processEvents();
        run.PauseTiming();
        if (state.order().items.size() > lines + 50) {
            state.order().items.resize(lines);
            state.order().notify();
            QApplication::processEvents();
        }
        run.ResumeTiming();
    }
}
BENCHMARK(addToLongOrder)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
