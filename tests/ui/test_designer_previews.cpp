#include "builders.h"
#include "integration_fixture.h"
#include "printing/document_renderer.h"
#include "printing/escpos_builder.h"
#include "printing/sales_history_report_layout.h"
#include "screens/designers/kitchen_thermal_preview.h"
#include "screens/designers/receipt_thermal_preview.h"
#include "screens/designers/sales_history_designer_preview.h"
#include "shell/app_fonts.h"
#include "shell/date_helper.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QPainter>
#include <QtTest>
#include <functional>
#include <memory>

namespace test_designer_previews {

// The three designers' previews: each shows the picture its printing makes of a sample document
// (the bytes a printer gets carry exactly the preview's page), scaled onto a strip of paper, and
// follows the record; the samples carry the texts the designers show.
namespace {
enum class Kind { receipt, kitchen, report };

// The raster rows of every GS v 0 block of a job, one after the other: the picture as the printer
// puts it on paper, whatever strips or sections the job was cut into.
QByteArray rasterRows(const QByteArray& job)
{
    static const QByteArray command("\x1D\x76\x30", 3);
    QByteArray rows;
    qsizetype at = job.indexOf(command);
    while (at >= 0 && at + 8 <= job.size()) {
        const auto byte = [&](int offset) { return int(quint8(job[at + offset])); };
        const int widthBytes = byte(4) + 256 * byte(5);
        const int height = byte(6) + 256 * byte(7);
        rows.append(job.mid(at + 8, qsizetype(widthBytes) * height));
        at = job.indexOf(command, at + 8 + qsizetype(widthBytes) * height);
    }
    return rows;
}

// A café counting in riel, as the sample amounts do, with a logo, a cashier and an English
// interface; the clock stands still so that a preview and a print made a moment apart agree.
struct Store {
    Store()
    {
        DateHelper::setClock([] { return QDateTime(QDate(2026, 10, 30), QTime(2, 18), Qt::UTC); });
        StoreProfile::Details& details = state.profile().webadmin;
        details.storeName = QStringLiteral("ហាងកាហ្វេ Kirralo");
        details.storeAddress = QStringLiteral("ផ្លូវ 240, Phnom Penh");
        details.storePhone = QStringLiteral("012 345 678");
        details.baseCurrency = CurrencyCode::khr;
        details.exchangeRate = 4000;
        state.profile().overrideStoreProfile = false;
        state.profile().activate();
        QImage logo(96, 96, QImage::Format_RGB32);
        logo.fill(QColor(0x6D, 0x4C, 0x41));
        state.profile().storeLogoImage = logo;
        state.session().cashierId = QStringLiteral("dara");
        state.settings().selectedLanguage = QStringLiteral("en");
    }
    ~Store() { DateHelper::resetClock(); }
    PosState state;
};

// One preview of a kind with the record of a preset (the first of its kind when empty), and the
// printing of the same sample. Warm-up: the first drawing of a text at a new size in a process can
// differ from every later one by a few edge pixels (the toolkit fills its glyph cache), on paper
// as on screen; the sample is drawn once beforehand so that like is compared with like.
struct Shown {
    Shown(const PosState& state, Kind kind, const QString& preset, const QString& paper = {}) : kind(kind)
    {
        switch (kind) {
        case Kind::receipt: {
            ReceiptTemplateConfig record = ReceiptTemplateConfig::preset(preset).value_or(ReceiptTemplateConfig());
            if (!paper.isEmpty())
                record.paperWidth = StoredWord<PaperWidth>::fromStored(paper);
            narrow = record.paperWidth == PaperWidth::mm58;
            const ReceiptData sample = state.devices().layoutSampleReceipt(record);
            DocumentRenderer::renderImage(sample, narrow, true, PrintContexts::render(state)); // the warm-up
            auto* preview = new ReceiptThermalPreview(state);
            preview->setConfig(record);
            widget.reset(preview);
            printed = DocumentRenderer::generateReceiptBytes(sample, narrow, true, PrintContexts::render(state));
            picture = DocumentRenderer::renderImage(sample, narrow, true, PrintContexts::render(state));
            break;
        }
        case Kind::kitchen: {
            KitchenOrderTemplateConfig record =
                KitchenOrderTemplateConfig::preset(preset).value_or(KitchenOrderTemplateConfig());
            if (!paper.isEmpty())
                record.paperWidth = StoredWord<PaperWidth>::fromStored(paper);
            narrow = record.paperWidth == PaperWidth::mm58;
            const ReceiptData sample = state.devices().layoutSampleKitchenTicket(record);
            DocumentRenderer::renderImage(sample, narrow, false, PrintContexts::render(state)); // the warm-up
            auto* preview = new KitchenThermalPreview(state);
            preview->setConfig(record);
            widget.reset(preview);
            printed = DocumentRenderer::generateReceiptBytes(sample, narrow, false, PrintContexts::render(state));
            picture = DocumentRenderer::renderImage(sample, narrow, false, PrintContexts::render(state));
            break;
        }
        case Kind::report: {
            SalesHistoryReportTemplateConfig record =
                SalesHistoryReportTemplateConfig::preset(preset).value_or(SalesHistoryReportTemplateConfig());
            if (!paper.isEmpty())
                record.paperWidth = StoredWord<PaperWidth>::fromStored(paper);
            narrow = PrintContexts::salesHistoryOn58mm(state, record);
            const Devices::HistorySample sample = state.devices().layoutSampleHistoryReport();
            const auto& [orders, language, period, context] = sample;
            SalesHistoryReportLayout::sections(orders, period, language, narrow, record, context); // the warm-up
            auto* preview = new SalesHistoryDesignerPreview(state);
            preview->setConfig(record);
            widget.reset(preview);
            printed = SalesHistoryReportLayout::generate(orders, period, language, narrow, record, context);
            // The sections as they come out of the printer, one below the other.
            const QList<QImage> sections =
                SalesHistoryReportLayout::sections(orders, period, language, narrow, record, context);
            int height = 0;
            for (const QImage& section : sections)
                height += section.height();
            picture = QImage(narrow ? 384 : 576, height, QImage::Format_RGB32);
            QPainter stack(&picture);
            for (int top = 0; const QImage& section : sections) {
                stack.drawImage(0, top, section);
                top += section.height();
            }
            break;
        }
        }
    }
    PaperPreview& preview() const { return *widget; }

    Kind kind;
    std::unique_ptr<PaperPreview> widget;
    bool narrow = false;
    QByteArray printed; // the job the printing makes of the same sample and record
    QImage picture;     // and the picture it prints
};

void addPresetRows()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("paper"); // empty: the preset's own
    for (const char* preset : {"photo_style", "standard", "compact_58mm", "minimalist"})
        QTest::addRow("receipt %s", preset) << Kind::receipt << QString::fromLatin1(preset) << QString();
    QTest::newRow("receipt standard on 58mm") << Kind::receipt << "standard"
                                              << "58mm";
    for (const char* preset : {"photo_style", "standard", "compact_58mm"})
        QTest::addRow("kitchen %s", preset) << Kind::kitchen << QString::fromLatin1(preset) << QString();
    for (const char* preset : {"default", "summary", "full"})
        QTest::addRow("report %s", preset) << Kind::report << QString::fromLatin1(preset) << QString();
    QTest::newRow("report full on 80mm") << Kind::report << "full"
                                         << "80mm";
}
} // namespace

} // namespace test_designer_previews
Q_DECLARE_METATYPE(test_designer_previews::Kind)
namespace test_designer_previews {

class TestDesignerPreviews : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.backoffice = false, .printers = 1}};

private slots:
    void initTestCase()
    {
        AppFonts::registerBundledFonts();
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
    }

    // What the printer is sent for the sample and the record is, dot for dot, the preview's page.
    void pageIsWhatThePrinterGets_data() { addPresetRows(); }
    void pageIsWhatThePrinterGets()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, preset);
        QFETCH(QString, paper);
        Store store;
        const Shown shown(store.state, kind, preset, paper);
        const QImage& page = shown.preview().page();
        QVERIFY(!page.isNull());
        QCOMPARE(page.width(), shown.narrow ? 384 : 576);
        const QByteArray rows = rasterRows(shown.printed);
        QCOMPARE(rows.size(), qsizetype((page.width() + 7) / 8) * page.height());
        QVERIFY(rows == EscPosBuilder::packRows(page));
        QVERIFY(page.convertToFormat(QImage::Format_RGB32) == shown.picture.convertToFormat(QImage::Format_RGB32));
    }

    // The designer's Test Print puts the preview's page on paper: the job the printer decodes is
    // the page, dot for dot, followed only by the blank feed before the cut.
    void testPrintIsThePreview_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("paper"); // empty: the preset's own
        QTest::addColumn<QString>("language");
        QTest::newRow("receipt photo_style") << Kind::receipt << "photo_style" << QString() << "en";
        QTest::newRow("receipt 58mm on an 80mm printer") << Kind::receipt << "compact_58mm" << QString() << "km";
        QTest::newRow("kitchen photo_style") << Kind::kitchen << "photo_style" << QString() << "en";
        QTest::newRow("kitchen standard in Chinese") << Kind::kitchen << "standard" << QString() << "zh";
        QTest::newRow("report default") << Kind::report << "default" << QString() << "en";
        QTest::newRow("report full in Khmer on 80mm") << Kind::report << "full"
                                                      << "80mm"
                                                      << "km";
    }
    void testPrintIsThePreview()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, preset);
        QFETCH(QString, paper);
        QFETCH(QString, language);
        VirtualPrinterFixture& printer = m_env.printer();
        Store store;
        store.state.settings().selectedLanguage = language;
        store.state.settings().printerLocationConfigs = {
            kit::networkPrinter(QStringLiteral("Cashier Printer"), printer.port())};
        const Shown shown(store.state, kind, preset, paper);
        const QImage page = shown.preview().page().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!page.isNull());

        const int number = printer.settledJobCount() + 1;
        bool printed = false;
        switch (kind) {
        case Kind::receipt: {
            auto record = ReceiptTemplateConfig::preset(preset).value_or(ReceiptTemplateConfig());
            printed = awaitTask(store.state.devices().testPrintReceiptTemplate(record));
            break;
        }
        case Kind::kitchen: {
            auto record = KitchenOrderTemplateConfig::preset(preset).value_or(KitchenOrderTemplateConfig());
            printed = awaitTask(store.state.devices().testPrintKitchenTemplate(record));
            break;
        }
        case Kind::report: {
            auto record = SalesHistoryReportTemplateConfig::preset(preset).value_or(SalesHistoryReportTemplateConfig());
            if (!paper.isEmpty())
                record.paperWidth = StoredWord<PaperWidth>::fromStored(paper);
            printed = awaitTask(store.state.devices().testPrintSalesHistoryTemplate(record));
            break;
        }
        }
        QVERIFY(printed);
        QVERIFY(printer.waitForJobs(number));
        const QImage paperShot = QImage(printer.picturePath(number)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(paperShot.width(), page.width());
        QVERIFY(paperShot.height() >= page.height());
        QVERIFY(EscPosBuilder::packRows(paperShot.copy(0, 0, page.width(), page.height()))
                == EscPosBuilder::packRows(page));
        QImage feed = paperShot.copy(0, page.height(), page.width(), paperShot.height() - page.height());
        feed.fill(Qt::white);
        QVERIFY(EscPosBuilder::packRows(paperShot.copy(feed.rect().translated(0, page.height())))
                == EscPosBuilder::packRows(feed));
    }

    // On screen the strip holds that page scaled to its inner width, on white paper with torn
    // edges over the ground: 290 px for 58 mm and 360 px for other receipts and tickets, 380 px
    // for every report.
    void stripShowsThePageScaled_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<int>("strip");
        QTest::addColumn<int>("margin");
        QTest::newRow("receipt 58mm") << Kind::receipt << "58mm" << 290 << 12;
        QTest::newRow("receipt auto") << Kind::receipt << "auto" << 360 << 18;
        QTest::newRow("ticket 58mm") << Kind::kitchen << "58mm" << 290 << 12;
        QTest::newRow("ticket 80mm") << Kind::kitchen << "80mm" << 360 << 18;
        QTest::newRow("report 58mm") << Kind::report << "58mm" << 380 << 16;
        QTest::newRow("report 80mm") << Kind::report << "80mm" << 380 << 16;
    }
    void stripShowsThePageScaled()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, paper);
        QFETCH(int, strip);
        QFETCH(int, margin);
        Store store;
        const Shown shown(store.state, kind, QString(), paper);
        PaperPreview& preview = shown.preview();
        QCOMPARE(preview.stripWidth(), strip);

        QWidget ground;
        ground.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(40, 40, 40));
        ground.setPalette(palette);
        preview.setParent(&ground);
        const QSize size = preview.sizeHint() + QSize(40, 0);
        ground.resize(size);
        preview.setGeometry(QRect(QPoint(0, 0), size));
        const QImage shot = ground.grab().toImage().convertToFormat(QImage::Format_RGB32);
        preview.setParent(nullptr);

        // The printing's picture, scaled to the strip's inner width.
        const QImage expected = shown.picture.scaledToWidth(strip - 2 * margin, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        const QRect page = preview.pageRect();
        QCOMPARE(page.size(), expected.size());
        QCOMPARE(page.left(), 20 + PaperPreview::shadowRoom + margin);
        QVERIFY(shot.copy(page) == expected);
        // The page carries ink, so the comparison is not of two blank pictures.
        bool ink = false;
        for (int y = 0; y < expected.height() && !ink; ++y)
            for (int x = 0; x < expected.width() && !ink; ++x)
                ink = qGray(expected.pixel(x, y)) < 100;
        QVERIFY(ink);

        const int left = 20 + PaperPreview::shadowRoom;
        const int top = PaperPreview::shadowRoom;
        auto isWhite = [&](int x, int y) { return shot.pixelColor(x, y) == QColor(Qt::white); };
        QVERIFY(isWhite(left + 4, top + 3));                                  // a tooth of the top edge
        QVERIFY(!isWhite(left + 8, top + 1));                                 // between two teeth
        QVERIFY(isWhite(left + 2, page.top() + 10));                          // the paper's margin
        QVERIFY(!isWhite(left - 6, page.top() + 10));                         // the ground beside it
        QVERIFY(isWhite(left + strip / 2, page.bottom() + 4));                // paper below the print
        QVERIFY(!isWhite(left + strip / 2, preview.sizeHint().height() - 2)); // below the strip
    }

    // The page follows every edit of the record at once: a footer, a paper width, a switch.
    void followsTheRecord()
    {
        Store store;
        ReceiptThermalPreview receipt(store.state);
        ReceiptTemplateConfig record = ReceiptTemplateConfig::standard();
        record.showFooterText = true;
        receipt.setConfig(record);
        const QImage before = receipt.page();
        record.footerText = QStringLiteral("Orkun! Come back soon");
        receipt.setConfig(record);
        QVERIFY(receipt.page() != before);
        QVERIFY(receipt.texts().contains(QStringLiteral("Orkun! Come back soon")));
        record.paperWidth = PaperWidth::mm58;
        receipt.setConfig(record);
        QCOMPARE(receipt.page().width(), 384);
        QCOMPARE(receipt.stripWidth(), 290);

        KitchenThermalPreview ticket(store.state);
        KitchenOrderTemplateConfig kitchen = KitchenOrderTemplateConfig::standard();
        kitchen.showItemModifiers = kitchen.showItemNotes = true;
        ticket.setConfig(kitchen);
        QVERIFY(ticket.texts().contains(QStringLiteral("  + បាយថែម (Extra Rice)")));
        const int tall = ticket.page().height();
        kitchen.showItemModifiers = false;
        ticket.setConfig(kitchen);
        QVERIFY(!ticket.texts().join(QLatin1Char('\n')).contains(QStringLiteral("Extra Rice")));
        QVERIFY(ticket.page().height() < tall);

        SalesHistoryDesignerPreview report(store.state);
        report.setConfig(SalesHistoryReportTemplateConfig::defaultPreset());
        QVERIFY(!report.texts().contains(QStringLiteral("Invoice List")));
        SalesHistoryReportTemplateConfig full = SalesHistoryReportTemplateConfig::full();
        full.paperWidth = PaperWidth::mm80;
        report.setConfig(full);
        QCOMPARE(report.page().width(), 576);
        QVERIFY(report.texts().contains(QStringLiteral("Invoice List")));
        QVERIFY(report.texts().contains(QStringLiteral("INV-003 [V]\t10:00 AM\tCard\t$10.00")));
    }

    // What comes from the store and what the samples hold: the store's texts and cashier, else
    // the samples' own; the sample lines with their options and note on the ticket.
    void samplesCarryTheirTexts()
    {
        Store store;
        ReceiptTemplateConfig named = ReceiptTemplateConfig::standard();
        named.showStoreName = true;
        ReceiptThermalPreview receipt(store.state);
        receipt.setConfig(named);
        QStringList texts = receipt.texts();
        QVERIFY(texts.join(QLatin1Char('\n')).contains(QStringLiteral("ហាងកាហ្វេ Kirralo")));
        for (const char* item : {"តែទឹកកក", "ខគោនំប៉័ង", "ខគោនំប៉័ង + ខ្នប់"})
            QVERIFY2(std::any_of(texts.cbegin(), texts.cend(),
                                 [&](const QString& line) { return line.startsWith(QString::fromUtf8(item)); }),
                     item);
        QVERIFY(texts.join(QLatin1Char('\n')).contains(QStringLiteral("dara")));

        store.state.profile().active.storeName.clear();
        store.state.session().cashierId.clear();
        receipt.setConfig(named);
        texts = receipt.texts();
        QVERIFY(texts.contains(QStringLiteral("KIRRALO CAFE")));
        QVERIFY(texts.join(QLatin1Char('\n')).contains(Devices::layoutSampleCashier()));

        KitchenThermalPreview ticket(store.state);
        KitchenOrderTemplateConfig kitchen = KitchenOrderTemplateConfig::standard();
        kitchen.showStoreName = kitchen.showCustomerInfo = kitchen.showOrderBy = true;
        kitchen.showItemModifiers = kitchen.showItemNotes = true;
        ticket.setConfig(kitchen);
        texts = ticket.texts();
        QVERIFY(texts.contains(QStringLiteral("KIRRALO CAFE")));
        QVERIFY(texts.contains(kitchen.orderByLabel + QStringLiteral("CASHIER")));
        QVERIFY(texts.contains(QStringLiteral("  + ពងទាចៀន (Fried Egg)")));
        QVERIFY(texts.contains(QStringLiteral("  Note: មិនដាក់ខ្ទឹមបារាំង (No onion)")));
        QVERIFY(texts.contains(QStringLiteral("Customer: Sok Dara")));

        SalesHistoryDesignerPreview report(store.state);
        report.setConfig(SalesHistoryReportTemplateConfig::full());
        texts = report.texts();
        QVERIFY(texts.contains(QStringLiteral("TAMVEL STORE")));
        QVERIFY(texts.contains(QStringLiteral("Username: admin")));
        store.state.session().loggedInUserFullName = QStringLiteral("Sokha Chan");
        report.setConfig(SalesHistoryReportTemplateConfig::full());
        QVERIFY(report.texts().contains(QStringLiteral("Username: Sokha Chan")));
    }

    // Pictures of the three previews for each preset, beside the printer's picture.
    void look_data() { addPresetRows(); }
    void look()
    {
        const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("set KIRRALO_SCREENSHOTS to a folder to see the previews");
        QFETCH(Kind, kind);
        QFETCH(QString, preset);
        QFETCH(QString, paper);
        Store store;
        const Shown shown(store.state, kind, preset, paper);
        PaperPreview& preview = shown.preview();
        preview.resize(preview.sizeHint());
        QImage canvas(preview.width() + preview.page().width() + 24,
                      std::max(preview.height(), preview.page().height()), QImage::Format_RGB32);
        canvas.fill(QColor(0x3A, 0x3F, 0x47));
        QPainter p(&canvas);
        preview.render(&p);
        p.drawImage(preview.width() + 16, 0, preview.page());
        p.end();
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        QVERIFY(canvas.save(folder + QStringLiteral("/preview-") + name + QStringLiteral(".png")));
    }
};

KIRRALO_TEST_MAIN(TestDesignerPreviews)
} // namespace test_designer_previews
#include "test_designer_previews.moc"
