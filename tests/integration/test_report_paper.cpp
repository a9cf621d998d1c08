#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "printing/close_shift_report_figures.h"
#include "printing/close_shift_report_layout.h"
#include "printing/escpos_builder.h"
#include "printing/raster_canvas.h"
#include "printing/raw_tcp_sender.h"
#include "printing/sales_history_report_layout.h"
#include "printing/sales_history_report_template_config.h"
#include "shell/app_fonts.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <algorithm>

namespace test_report_paper {

// The reports on paper at 58 and 80 mm: column heads and figures keep their words whole in
// narrow columns, and the corner sign of option lines ("  └ Oat milk") comes out as solid
// strokes, whatever glyphs the printer's fonts lack.
namespace {
using Json = nlohmann::ordered_json;

Json line(int productId, const char* name, double qty, double subTotal, double discount = 0)
{
    return Json{{"productId", productId}, {"productName", name},
                {"quantity", qty},        {"unitPrice", qty > 0 ? subTotal / qty : 0},
                {"subTotal", subTotal},   {"discountAmount", discount}};
}

// A riel store's shift: a latte with its option line, and figures of seven digits.
QList<Json> rielOrders()
{
    const Json items = Json::array({line(1, "Iced Latte", 40, 480000, 12500), line(0, "  └ Oat milk", 40, 1234567),
                                    line(2, "Croissant", 3, 24000)});
    return {Json{{"id", 1},
                 {"orderNumber", "INV-0001"},
                 {"orderDate", "2026-01-05T03:15:00Z"},
                 {"status", "Invoice"},
                 {"paymentMethod", "Cash"},
                 {"serviceType", "Dine-in"},
                 {"totalAmount", 1726067},
                 {"subTotal", 1738567},
                 {"discountAmount", 12500},
                 {"orderItems", items}}};
}

CloseShiftFigures closeShiftFigures()
{
    CloseShiftFigures::Input in;
    in.shift.id = 7;
    in.shift.startTime = QDateTime(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
    in.shift.endTime = QDateTime(QDate(2026, 1, 5), QTime(16, 0), Qt::UTC);
    in.orders = rielOrders();
    for (Json& order : in.orders)
        order["shiftId"] = 7;
    in.shift.cashSales = 1726067; // the cash order, as the back office books it to the shift
    in.baseCurrency = CurrencyCode::khr;
    in.exchangeRate = 4100;
    in.now = QDateTime(QDate(2026, 1, 5), QTime(17, 0), Qt::UTC);
    in.uncategorisedLabel = QStringLiteral("Uncategorized");
    in.categoryOf = [](int id, const QString&, double) -> std::optional<QString> {
        return id == 2 ? std::optional(QStringLiteral("Bakery")) : std::optional(QStringLiteral("Coffee"));
    };
    return CloseShiftFigures::compute(in);
}

// The longest run of dots along one row (horizontal) or one column (vertical) of a region.
int longestRun(const QImage& image, const QRect& region, bool horizontal, int at)
{
    int best = 0;
    int run = 0;
    const int length = horizontal ? region.width() : region.height();
    for (int i = 0; i < length; ++i) {
        const QPoint p = horizontal ? QPoint(region.left() + i, at) : QPoint(at, region.top() + i);
        run = EscPosBuilder::isDot(image.pixel(p)) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// How many neighbouring rows (or columns) of the region carry a run of at least `length` dots.
int strokeThickness(const QImage& image, const QRect& region, bool horizontal, int length)
{
    int best = 0;
    int thick = 0;
    const int across = horizontal ? region.height() : region.width();
    for (int i = 0; i < across; ++i) {
        const int at = horizontal ? region.top() + i : region.left() + i;
        thick = longestRun(image, region, horizontal, at) >= length ? thick + 1 : 0;
        best = std::max(best, thick);
    }
    return best;
}
} // namespace

class TestReportPaper : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.backoffice = false, .printers = 1}};
    VirtualPrinterFixture& m_printer = m_env.printer();

    // Prints a job on the virtual printer and keeps its picture under the name when pictures are
    // asked for (KIRRALO_SCREENSHOTS).
    void printAndKeep(const QByteArray& job, int width, const QString& name)
    {
        QVERIFY(!job.isEmpty());
        const int before = m_printer.jobCount();
        awaitTask(RawTcpSender::send(QStringLiteral("127.0.0.1"), m_printer.port(), job, 5000));
        QVERIFY(m_printer.waitForJobs(before + 1));
        const QImage printed(m_printer.picturePath(before + 1));
        QCOMPARE(printed.width(), width);
        const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        QFile::remove(path);
        QVERIFY(QFile::copy(m_printer.picturePath(before + 1), path));
    }

private slots:
    void initTestCase() { AppFonts::registerBundledFonts(); }

    void init() { QVERIFY(m_env.prepare()); }

    // What the close-shift report sets in its narrow columns, at the sizes and widths it uses: a
    // head or a figure stays on one line, set smaller when it must; the first column still wraps.
    void narrowColumnsKeepWordsWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("paper");
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("bold");
        const QString discount = QStringLiteral("discount");
        for (const char* language : {"en", "km", "zh"}) {
            const AppLocalizations texts{QString::fromLatin1(language)};
            for (const int paper : {384, 576}) {
                QTest::addRow("%s discount head %d", language, paper)
                    << texts.translate(discount) << paper << 0.20 << 20.0 << true;
                QTest::addRow("%s riel head %d", language, paper)
                    << texts.translate(QStringLiteral("amt_khr")) << paper << 0.25 << 20.0 << true;
            }
        }
        QTest::newRow("seven-digit riel figure 58") << QStringLiteral("1.234.567") << 384 << 0.20 << 18.0 << false;
        QTest::newRow("bold riel total 58") << QStringLiteral("12.345.678") << 384 << 0.20 << 20.0 << true;
        QTest::newRow("tender name 58") << QStringLiteral("MEMBERSHIPCARD") << 384 << 0.15 << 20.0 << false;
    }
    void narrowColumnsKeepWordsWhole()
    {
        QFETCH(QString, text);
        QFETCH(int, paper);
        QFETCH(double, share);
        QFETCH(double, size);
        QFETCH(bool, bold);
        RasterCanvas canvas(paper, nullptr);
        const double width = share * paper;
        // The text's own height on one line, at its full size across the whole paper.
        const double oneLine = canvas.drawText(text, {.isBold = bold, .fontSize = size});
        const double kept = canvas.drawText(
            text, {.maxWidth = width, .isRight = true, .isBold = bold, .fontSize = size, .wholeWords = true});
        QVERIFY2(kept <= oneLine,
                 qPrintable(QStringLiteral("%1 takes %2 dots, one line %3").arg(text).arg(kept).arg(oneLine)));
        // A word that fits keeps its size.
        QCOMPARE(canvas.drawText(QStringLiteral("Qty"),
                                 {.maxWidth = width, .isBold = bold, .fontSize = size, .wholeWords = true}),
                 canvas.drawText(QStringLiteral("Qty"), {.isBold = bold, .fontSize = size}));
    }

    // Without the rule the English head of 58 mm paper broke inside the word; names still wrap.
    void theFixtureOverflowsWithoutTheRule()
    {
        RasterCanvas canvas(384, nullptr);
        const double width = 0.20 * 384;
        const double oneLine =
            canvas.drawText(QStringLiteral("Qty"), {.maxWidth = width, .isBold = true, .fontSize = 20});
        QVERIFY(canvas.drawText(QStringLiteral("Discount"), {.maxWidth = width, .isBold = true, .fontSize = 20})
                > 1.5 * oneLine);
        const double name = canvas.drawText(QStringLiteral("Iced Latte with oat milk and caramel"),
                                            {.maxWidth = 0.45 * 384, .fontSize = 18});
        QVERIFY(name > 1.5 * canvas.drawText(QStringLiteral("Qty"), {.maxWidth = 0.45 * 384, .fontSize = 18}));
    }

    // The corner sign is painted as an upright and a foot at least two dots thick, where the text
    // without it has no ink, at the sizes the reports set their item rows in.
    void cornerSignPrintsAsSolidStrokes_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<double>("size");
        QTest::newRow("58 mm, item row") << 384 << 18.0;
        QTest::newRow("80 mm, item row") << 576 << 18.0;
        QTest::newRow("80 mm, large") << 576 << 28.0;
    }
    void cornerSignPrintsAsSolidStrokes()
    {
        QFETCH(int, paper);
        QFETCH(double, size);
        auto draw = [&](const QString& text) {
            QImage image(paper, 60, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            RasterCanvas canvas(paper, &painter);
            canvas.drawText(text, {.y = 4, .fontSize = size});
            painter.end();
            return image;
        };
        const QImage marked = draw(QStringLiteral("    └ Oat milk"));
        const QImage plain = draw(QStringLiteral("    \u00A0\u00A0 Oat milk"));
        QRect corner;
        for (int y = 0; y < marked.height(); ++y)
            for (int x = 0; x < marked.width(); ++x)
                if (EscPosBuilder::isDot(marked.pixel(x, y)) != EscPosBuilder::isDot(plain.pixel(x, y)))
                    corner |= QRect(x, y, 1, 1);
        QVERIFY2(!corner.isEmpty(), "no corner printed");
        const int upright = int(size * 0.25);
        const int foot = int(size * 0.2);
        QVERIFY2(strokeThickness(marked, corner, false, upright) >= 2, "the upright is missing or hairline");
        QVERIFY2(strokeThickness(marked, corner, true, foot) >= 2, "the foot is missing or hairline");
        // It stands before the name, inside the room the sign's text keeps.
        QVERIFY(corner.right() < paper / 4);
    }

    // The two reports with an option line and seven-digit riel figures, as the printer draws
    // them, in Khmer and English on both papers.
    void reportsOnPaper_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("narrow");
        for (const char* language : {"Khmer", "English"})
            for (const bool narrow : {true, false})
                QTest::addRow("%s %s", language, narrow ? "58" : "80") << QString::fromLatin1(language) << narrow;
    }
    void reportsOnPaper()
    {
        QFETCH(QString, language);
        QFETCH(bool, narrow);
        const int width = narrow ? 384 : 576;
        const QString tag = language.toLower() + (narrow ? QStringLiteral("-58") : QStringLiteral("-80"));

        CloseShiftReportLayout::Context close;
        close.language = language;
        close.is58mm = narrow;
        close.storeName = QStringLiteral("Mekong Bean Café");
        close.userName = QStringLiteral("Sok Dara");
        close.start = QDateTime(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
        close.end = QDateTime(QDate(2026, 1, 5), QTime(16, 0), Qt::UTC);
        printAndKeep(CloseShiftReportLayout::render(closeShiftFigures(), close), width,
                     QStringLiteral("close-shift-") + tag);

        SalesHistoryReportContext history;
        history.storeName = close.storeName;
        history.cashierName = close.userName;
        history.baseCurrency = CurrencyCode::khr;
        history.exchangeRate = 4100;
        history.printedAt = QDateTime(QDate(2026, 1, 5), QTime(17, 0), Qt::UTC);
        printAndKeep(SalesHistoryReportLayout::generate(rielOrders(), QStringLiteral("05-01-2026"), language, narrow,
                                                        SalesHistoryReportTemplateConfig(), history),
                     width, QStringLiteral("sales-history-") + tag);
    }
};

KIRRALO_TEST_MAIN(TestReportPaper)
} // namespace test_report_paper
#include "test_report_paper.moc"
