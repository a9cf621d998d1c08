// What a printed receipt costs: a 40-line Khmer and English receipt from its document to the
// complete ESC/POS job at 576 dots, and the picture-to-raster step alone on a 576 x 2000 picture,
// in a hot loop and on the peers' terms.
// The job reports its raster height ("rows") so that the report can set the time against how long
// the printer takes to feed that much paper.
//
// `bench_printing --write-image=FILE` writes the 576 x 2000 picture as PNG and exits: the peers
// in bench/peers encode the very same picture. `--write-job=FILE` writes the receipt's job.
#include "printing/document_renderer.h"
#include "printing/escpos_builder.h"
#include "shell/app_fonts.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {
using Json = nlohmann::ordered_json;

const char* const kNames[][2] = {
    {"កាហ្វេទឹកដោះគោទឹកកក", "Iced Latte"},
    {"តែបៃតងម្លិះ", "Jasmine Green Tea"},
    {"នំក្រូសង់ប៊ឺ", "Butter Croissant"},
    {"បាយឆាសាច់មាន់", "Chicken Fried Rice"},
    {"គុយទាវ", "Kuy Teav"},
    {"ឡុកឡាក់សាច់គោ", "Beef Lok Lak"},
    {"ទឹកក្រឡុកស្វាយ", "Mango Smoothie"},
    {"នំបុ័ងប៉ាតេ", "Num Pang Pâté"},
};

// A café's long receipt: 40 lines, names in both scripts, some with modifiers or a comment.
Json longReceipt()
{
    Json items = Json::array();
    double subtotal = 0;
    for (int i = 0; i < 40; ++i) {
        const auto& name = kNames[i % 8];
        const double qty = 1 + i % 3;
        const double unit = 1.5 + 0.25 * (i % 9);
        Json line{
            {"name", std::string(name[0]) + " " + name[1]}, {"qty", qty}, {"unitPrice", unit}, {"total", qty * unit}};
        if (i % 4 == 0)
            line["modifiers"] = Json::array({"ស្ករតិច Less sugar", "Oat milk"});
        if (i % 7 == 0)
            line["comment"] = "no ice";
        items.push_back(line);
        subtotal += qty * unit;
    }
    const double tax = subtotal * 0.1;
    return Json{{"storeName", "កាហ្វេ មេគង្គ Mekong Café"},
                {"storeAddress", "ផ្ទះលេខ ១២ ផ្លូវ ២៤០ ភ្នំពេញ · #12 St 240, Phnom Penh"},
                {"storePhone", "012 345 678"},
                {"orderNumber", "INV-000123"},
                {"orderDate", "2026-01-05T02:30:00Z"},
                {"serviceType", "Dine-in (Ground - Table 5)"},
                {"paymentMethod", "Cash"},
                {"cashierId", "sokha"},
                {"subTotal", subtotal},
                {"taxPercentage", 10},
                {"taxAmount", tax},
                {"totalAmount", subtotal + tax},
                {"cashReceived", 200.0},
                {"cashChange", 200.0 - subtotal - tax},
                {"customerName", "Dara"},
                {"receiptItems", items}};
}

// 576 x 2000: the long receipt's picture repeated down the page, so it holds text as a receipt does.
QImage rasterPicture()
{
    const QImage receipt = DocumentRenderer::renderImage(longReceipt(), false, true, {});
    QImage picture(576, 2000, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int y = 0; y < picture.height(); y += receipt.height())
        painter.drawImage(0, y, receipt);
    painter.end();
    return picture;
}

void receiptToJob(benchmark::State& run)
{
    const Json document = longReceipt();
    const DocumentRenderContext context;
    for (auto _ : run) {
        const QByteArray job = DocumentRenderer::generateReceiptBytes(document, false, true, context);
        benchmark::DoNotOptimize(job.constData());
    }
    run.counters["rows"] = DocumentRenderer::renderImage(document, false, true, context).height();
}
BENCHMARK(receiptToJob)->Unit(benchmark::kMillisecond);

void pictureToRaster(benchmark::State& run)
{
    const QImage picture = rasterPicture();
    for (auto _ : run) {
        EscPosBuilder builder;
        const QByteArray bytes = DocumentRenderer::rasterCommands(picture, builder);
        benchmark::DoNotOptimize(bytes.constData());
    }
}
BENCHMARK(pictureToRaster)->Unit(benchmark::kMillisecond);

// The same step on the peers' terms (bench/peers/raster.mjs): one untimed call, then each
// repetition one call timed as the process's CPU; the report takes the median of the repetitions.
void pictureToRasterAsPeers(benchmark::State& run)
{
    const QImage picture = rasterPicture();
    EscPosBuilder warm;
    QByteArray bytes = DocumentRenderer::rasterCommands(picture, warm);
    for (auto _ : run) {
        EscPosBuilder builder;
        bytes = DocumentRenderer::rasterCommands(picture, builder);
        benchmark::DoNotOptimize(bytes.constData());
    }
    run.counters["bytes"] = double(bytes.size());
    run.counters["gsv0"] = bytes.contains(QByteArrayLiteral("\x1d\x76\x30")) ? 1 : 0;
}
BENCHMARK(pictureToRasterAsPeers)->MeasureProcessCPUTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    AppFonts::registerBundledFonts();
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-image=", 14) == 0)
            return rasterPicture().save(QString::fromLocal8Bit(argv[i] + 14), "PNG") ? 0 : 1;
        if (std::strncmp(argv[i], "--write-job=", 12) == 0) {
            QFile file(QString::fromLocal8Bit(argv[i] + 12));
            const QByteArray job = DocumentRenderer::generateReceiptBytes(longReceipt(), false, true, {});
            return file.open(QIODevice::WriteOnly) && file.write(job) == job.size() ? 0 : 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
