// What a tap costs the store alone, with no screen: adding a product to a 200-line cart, the
// amounts the cart shows worked out again, and the order document the push sends. The goal is
// under 50 µs; the same tap with the sale screen showing is in bench_sale_screen.
#include "bench_main.h"
#include "menu_seed.h"
#include "order_seed.h"

#include "models/product.h"
#include "models/shift.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pending_writes/sale_outbox.h"
#include "state/pos_state.h"
#include "state/shifts/shifts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

namespace {
// 400 products of realistic size, none of them counted in stock.
void loadMenu(PosState& state)
{
    for (const auto& json : menu_seed::generatedProducts(1, 400, 6)) {
        Product product = Product::fromJson(json);
        product.trackStock = false;
        state.catalogue().products.append(product);
    }
}

void addRepriceAndDocument(benchmark::State& run)
{
    PosState state(PosState::Options::scratch());
    state.isLoading = false;
    state.shifts().activeShift = Shift{};
    loadMenu(state);
    ActiveOrder& order = state.order();
    // Pushes to the back office are not part of the measure: a dine-in cart without its table
    // is never pushed.
    order.presetServiceType(ServiceType::dineIn);
    const int lines = int(run.range(0));
    const QList<Product>& products = state.catalogue().products;
    for (int i = 0; i < lines; ++i)
        order.addToCart(products.at(i), DiscountType::percentage, {}, 0);

    int next = lines;
    for (auto _ : run) {
        // A new line each time, as at the counter; the cart is cut back now and then.
        order.addToCart(products.at(next % products.size()), DiscountType::percentage, {}, 0);
        ++next;
        // The amounts as the cart's summary reads them: once, together.
        const ActiveOrder::Amounts amounts = order.amounts();
        benchmark::DoNotOptimize(amounts.total);
        const ActiveOrder::Json& document = order.buildOrderDocument();
        benchmark::DoNotOptimize(document.size());
        if (order.items().size() >= lines + 50) {
            run.PauseTiming();
            kit::seed(order).items.resize(lines);
            next = lines;
            run.ResumeTiming();
        }
    }
}
BENCHMARK(addRepriceAndDocument)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

// What the record of a push costs before its request goes: the write's shape (on the tap's thread)
// and its record put in the data folder (a file written beside the old one and renamed over it,
// without a sync, on the outbox's writer thread), waited for. Its drop when the answer comes is not
// in it.
void recordBeforeAPush(benchmark::State& run)
{
    QTemporaryDir folder;
    PosState state(PosState::Options::quiet(folder.path()));
    loadMenu(state);
    ActiveOrder& order = state.order();
    order.presetServiceType(ServiceType::dineIn);
    for (int i = 0; i < int(run.range(0)); ++i)
        order.addToCart(state.catalogue().products.at(i), DiscountType::percentage, {}, 0);
    // The same file the pending writes keep, in a folder of its own.
    QTemporaryDir recordFolder;
    SaleOutbox records(recordFolder.path());
    int sent = 0;
    for (auto _ : run) {
        PendingWrites::OrderWrite write;
        write.kind = PendingWrites::OrderWrite::Kind::update;
        write.orderId = 1;
        write.reference = PendingWrites::newReference();
        write.sentAt = QDateTime::currentDateTimeUtc();
        write.shape = OrderJson::shapeOf(order.buildOrderDocument());
        if (!records.putOrderWrite(write).result()) {
            run.SkipWithError("the record could not be written");
            break;
        }
        run.PauseTiming();
        records.removeOrderWrite(write.reference);
        ++sent;
        run.ResumeTiming();
    }
    benchmark::DoNotOptimize(sent);
}
BENCHMARK(recordBeforeAPush)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv) { return runBenchmarks<QCoreApplication>(argc, argv); }
