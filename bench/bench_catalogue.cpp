// What a long menu costs at start-up: 10,000 products of realistic size from the back office's
// reply text to the catalogue's records and the sale screen's product grid, beside the bare parse
// of the same text by the same JSON library. The goal is under 1.2 times the bare parse.
#include "bench_main.h"
#include "menu_seed.h"
#include "scripted_network.h"
#include "task_wait.h"

#include "screens/sale/product_grid.h"
#include "services/api_service.h"
#include "state/catalogue.h"
#include "state/pos_state.h"

#include <QApplication>

namespace {
constexpr int kProducts = 10000;

const QByteArray& menuText()
{
    static const QByteArray text = QByteArray::fromStdString(menu_seed::generatedProducts(1, kProducts, 6).dump());
    return text;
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
    for (int id = 1; id <= 6; ++id) {
        Category category;
        category.id = id;
        category.name = QStringLiteral("Category %1").arg(id);
        state.catalogue().categories.append(category);
    }
    ProductGrid grid(state);
    grid.resize(1024, 700);
    ScriptedNetwork network;
    ApiService api(&network);
    api.setBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    for (auto _ : run) {
        network.answer(ScriptedNetwork::json(200, menuText()));
        state.catalogue().products = awaitTask(api.fetchMenuProducts());
        state.catalogue().notify();
    }
    if (grid.shownProducts().size() != kProducts)
        run.SkipWithError("the grid does not show the whole menu");
}
BENCHMARK(replyToProductGrid)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
