// What a long menu costs at start-up: 10,000 products of realistic size from the back office's
// reply text to the catalogue's records and the sale screen's product grid, beside the bare parse
// of the same text by the same JSON library. The goal is under 1.2 times the bare parse. Each
// repetition brings another list (the ids shift), so the grid rebuilds its rows and paints them
// as a changed menu would make it.
#include "bench_main.h"
#include "menu_seed.h"
#include "scripted_network.h"
#include "task_wait.h"

#include "screens/sale/product_grid.h"
#include "services/api_service.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"

#include <QApplication>

namespace {
constexpr int kProducts = 10000;

// Two menus of the same size and shape that differ in every product's id.
const QByteArray& menuText(int which = 0)
{
    static const QByteArray texts[2] = {
        QByteArray::fromStdString(menu_seed::generatedProducts(1, kProducts, 6).dump()),
        QByteArray::fromStdString(menu_seed::generatedProducts(kProducts + 1, kProducts, 6).dump())};
    return texts[which % 2];
}

void bareParse(benchmark::State& run)
{
    const std::string text = menuText().toStdString();
    for (auto _ : run) {
        const auto json = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(json.size());
    }
    run.counters["bytes"] = double(text.size());
}
BENCHMARK(bareParse)->Unit(benchmark::kMillisecond);

// The reply goes through the back-office client as the start-up load's does (a scripted network
// stands in for the socket), then into the catalogue, whose change the product grid follows.
void replyToProductGrid(benchmark::State& run)
{
    PosState state(PosState::Options::scratch());
    state.isLoading = false;
    // The tiles' pictures resolve against the store's own address: a closed loopback port, so the
    // loads the grid starts for the tiles in view are refused at once and nothing leaves the machine.
    state.api().setBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    for (int id = 1; id <= 6; ++id) {
        Category category;
        category.id = id;
        category.name = QStringLiteral("Category %1").arg(id);
        state.catalogue().categories.append(category);
    }
    ProductGrid grid(state);
    grid.resize(1024, 700);
    grid.show();
    QApplication::processEvents();
    ScriptedNetwork network;
    ApiService api(&network);
    api.setBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    int next = 0;
    int firstShown = -1;
    bool fresh = true;
    for (auto _ : run) {
        network.answer(ScriptedNetwork::json(200, menuText(next++)));
        state.catalogue().products = awaitTask(api.fetchMenuProducts());
        state.catalogue().notify();
        // Paints the rows in view, as the next frame would.
        QApplication::processEvents();
        run.PauseTiming();
        const QList<Product> shown = grid.shownProducts();
        const int first = shown.isEmpty() ? -1 : shown.first().id;
        fresh = fresh && first != firstShown;
        firstShown = first;
        run.ResumeTiming();
    }
    if (grid.shownProducts().size() != kProducts)
        run.SkipWithError("the grid does not show the whole menu");
    else if (!fresh)
        run.SkipWithError("a repetition showed the list it already had");
}
BENCHMARK(replyToProductGrid)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) { return runBenchmarks<QApplication>(argc, argv); }
