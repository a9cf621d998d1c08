/*
 * Holds three kinds of print layout records (receipt, kitchen order and sales history report) to
 * their JSON text. Presets are written out, compared with fixture texts and read back, and single
 * fields are then altered to see what the readers accept, convert or refuse. Reading from a string
 * gives an empty optional on failure, while reading from parsed JSON throws. Edited copies are
 * compared with their source key by key, so a change that lands in the wrong field shows up. Date
 * patterns and the paper gap are checked at their edges.
 */
#include "printing/kitchen_order_template_config.h"
#include "printing/receipt_template_config.h"
#include "printing/record_json.h"
#include "printing/sales_history_report_template_config.h"
#include "test_registry.h"

#include <QFile>
#include <QtTest>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace test_layout_records {

namespace {
using Json = nlohmann::ordered_json;

// A style word this terminal does not know, as the back office might store one.
template <class Word>
void setUnknown(std::optional<Word>& field)
{
    // The stored text "x" matches none of the source presets' words, so a field set this way shows
    // up as changed when the records are compared as JSON.
    field = Word::fromStored(QStringLiteral("x"));
}

// The keys whose values differ between two JSON objects of the same record type.
std::set<std::string> changedKeys(const Json& a, const Json& b)
{
    std::set<std::string> keys;
    // Walks the keys of the first object alone, and at() throws when the second lacks one. Both
    // sides must therefore have the same keys, as two records of one type do.
    for (const auto& [key, value] : a.items())
        if (b.at(key) != value)
            keys.insert(key);
    return keys;
}
// Every preset as its compact JSON text, written out from the designed preset tables
// (tests/fixtures/layout_preset_texts.tsv: record, tab, preset name, tab, text).
struct PresetText {
    // "receipt" and "kitchen" select those record types; another word is taken as the sales
    // history report.
    QString record;
    QString name;
    QString text;
};

const QList<PresetText>& presetTexts()
{
    // The file is read at the first call and kept for the rest of the run, so the references
    // handed out stay valid.
    static const QList<PresetText> texts = [] {
        QList<PresetText> out;
        QFile file(QStringLiteral(KIRRALO_TEST_FIXTURES "/layout_preset_texts.tsv"));
        // An unreadable file gives an empty list instead of an error here. The count check in
        // presetsMatchTheirDesignedText_data then fails, so the loss does not pass unnoticed.
        if (!file.open(QIODevice::ReadOnly))
            return out;
        // The newline at the end of a file leaves one empty piece after splitting; it has a single
        // cell and is dropped by the check for three.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> cells = line.split('\t');
            if (cells.size() == 3)
                out.append({QString::fromUtf8(cells[0]), QString::fromUtf8(cells[1]), QString::fromUtf8(cells[2])});
        }
        return out;
    }();
    return texts;
}

// The preset's text and the text of the record read back from it.
std::pair<QString, QString> presetAndReadBack(const QString& record, const QString& name, const QString& text)
{
    // Works for the three record types alike because it needs just an optional with
    // toJsonString(). A missing preset or a failed read becomes an empty string, which cannot
    // equal a record's text.
    auto pair = [&](const auto& preset, const auto& back) {
        return std::pair{preset ? preset->toJsonString() : QString(), back ? back->toJsonString() : QString()};
    };
    if (record == QLatin1String("receipt"))
        return pair(ReceiptTemplateConfig::preset(name), ReceiptTemplateConfig::fromJsonString(text));
    if (record == QLatin1String("kitchen"))
        return pair(KitchenOrderTemplateConfig::preset(name), KitchenOrderTemplateConfig::fromJsonString(text));
    return pair(SalesHistoryReportTemplateConfig::preset(name), SalesHistoryReportTemplateConfig::fromJsonString(text));
}
} // namespace

class TestLayoutRecords : public QObject {
    Q_OBJECT
private slots:
    // The rows come from presets() itself, so a preset added there is tested without a change
    // here.
    void receiptPresetsRoundTripTheirText_data()
    {
        QTest::addColumn<QString>("name");
        for (const auto& preset : ReceiptTemplateConfig::presets())
            QTest::newRow(qPrintable(preset.presetName)) << preset.presetName;
    }
    void receiptPresetsRoundTripTheirText()
    {
        QFETCH(QString, name);
        const auto preset = ReceiptTemplateConfig::preset(name);
        // QVERIFY leaves the test function on failure, so the optional is not dereferenced below
        // when it is empty.
        QVERIFY(preset);
        const QString text = preset->toJsonString();
        const auto back = ReceiptTemplateConfig::fromJsonString(text);
        QVERIFY(back);
        QCOMPARE(back->toJsonString(), text);
        // Equal texts alone would not reveal a field that both the writer and the reader leave
        // out, so the records are compared as well.
        QVERIFY(*back == *preset);
        // Pins the number of keys written. A new field has to raise this number, which is a
        // reminder to extend the fixture texts too.
        QCOMPARE(int(preset->toJson().size()), 59);
    }

    void kitchenPresetsRoundTripTheirText_data()
    {
        QTest::addColumn<QString>("name");
        for (const auto& preset : KitchenOrderTemplateConfig::presets())
            QTest::newRow(qPrintable(preset.presetName)) << preset.presetName;
    }
    void kitchenPresetsRoundTripTheirText()
    {
        QFETCH(QString, name);
        const auto preset = KitchenOrderTemplateConfig::preset(name);
        QVERIFY(preset);
        const QString text = preset->toJsonString();
        const auto back = KitchenOrderTemplateConfig::fromJsonString(text);
        QVERIFY(back);
        QCOMPARE(back->toJsonString(), text);
        QVERIFY(*back == *preset);
        // The kitchen record has its own key count, to be raised together with its fields.
        QCOMPARE(int(preset->toJson().size()), 32);
    }

    void jsonTextIsCompactInFieldOrder()
    {
        const QString receipt = ReceiptTemplateConfig::photoStyle().toJsonString();
        QVERIFY(receipt.startsWith(QStringLiteral(
            R"({"presetName":"photo_style","showHeader":true,"headerLayout":"photo_compact","showStoreLogo":false,)")));
        QVERIFY(receipt.contains(QStringLiteral(R"("dateTimeLabel":"កាលបរិច្ឆេទ : ")")));
        QVERIFY(receipt.contains(QStringLiteral(R"("tableInfoLabel":"លេខ តុ   : ")")));
        // Reals holding a whole number keep their .0, so 36 is written as 36.0 and is read as a
        // real again by a strict parser.
        QVERIFY(receipt.contains(QStringLiteral(R"("headerBarHeight":36.0,"itemFontSize":26.0,)")));
        QVERIFY(receipt.endsWith(QStringLiteral(R"("paperWidth":"auto","blankSpaceLines":2,"autoCut":true})")));
        // Both patterns include the quote of a key, so a label ending in " : " does not count as a
        // blank between tokens.
        QVERIFY(!receipt.contains(QStringLiteral("\": ")) && !receipt.contains(QStringLiteral(", \"")));

        const QString kitchen = KitchenOrderTemplateConfig::standard().toJsonString();
        QVERIFY(kitchen.startsWith(QStringLiteral(
            R"({"presetName":"standard","showQueueNumber":true,"queueNumberFontSize":68.0,"queueNumberAlignment":"center",)")));
        QVERIFY(kitchen.endsWith(QStringLiteral(R"("blankSpaceLines":2,"autoCut":true,"customFooterText":""})")));
    }

    void emptyObjectIsPhotoStyleNamedCustom()
    {
        // A missing key is no error: it takes the value of the photo style, and a missing name
        // becomes "custom".
        const auto receipt = ReceiptTemplateConfig::fromJsonString(QStringLiteral("{}"));
        QVERIFY(receipt);
        QVERIFY(*receipt == ReceiptTemplateConfig::photoStyle().copyWith(QStringLiteral("custom")));
        const auto kitchen = KitchenOrderTemplateConfig::fromJsonString(QStringLiteral("{}"));
        QVERIFY(kitchen);
        // The kitchen record takes its new name as part of the patch, whereas the receipt's
        // copyWith has the name as its first argument.
        KitchenOrderTemplatePatch rename;
        rename.presetName = QStringLiteral("custom");
        QVERIFY(*kitchen == KitchenOrderTemplateConfig::photoStyle().copyWith(rename));
    }

    void readerTakesNumbersAndNulls()
    {
        // Four allowances in one text: an integer for a real field, a fraction cut off for a whole
        // field (2.9 gives 2, not 3), null treated like a missing key, and an unknown key ignored.
        const auto r = ReceiptTemplateConfig::fromJsonString(
            QStringLiteral(R"({"itemFontSize":30,"blankSpaceLines":2.9,"showHeader":null,"unknownKey":[1]})"));
        QVERIFY(r);
        QCOMPARE(r->itemFontSize, 30.0);
        QCOMPARE(r->blankSpaceLines, 2);
        QCOMPARE(r->showHeader, true);
        // The 30 came in as an integer but goes out as 30.0, because the field's type decides the
        // form and not the text it was read from.
        QVERIFY(r->toJsonString().contains(QStringLiteral(R"("itemFontSize":30.0)")));

        // The same rules for the kitchen record: 70 becomes a real, 1.5 is cut to 1, and null
        // leaves the switch at true.
        const auto k = KitchenOrderTemplateConfig::fromJsonString(
            QStringLiteral(R"({"queueNumberFontSize":70,"blankSpaceLines":1.5,"showQueueNumber":null})"));
        QVERIFY(k);
        QCOMPARE(k->queueNumberFontSize, 70.0);
        QCOMPARE(k->blankSpaceLines, 1);
        QCOMPARE(k->showQueueNumber, true);
    }

    // A style word this terminal does not know (a new one, or an old one in other letters) is
    // read, and written back as it came, in its place among the keys.
    void unknownStyleWordsAreWrittenBackAsTheyCame_data()
    {
        QTest::addColumn<int>("kind"); // 0 receipt, 1 kitchen, 2 sales history
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("word");
        for (const char* key : {"headerLayout", "headerBarStyle", "itemDividerStyle", "summaryStyle", "paymentBoxStyle",
                                "paymentBoxAlignment", "footerAlignment", "dividerStyle", "paperWidth"})
            QTest::addRow("receipt %s", key) << 0 << key << "Wavy_New";
        // Case is part of the word: it must come back in capitals and not be turned into a
        // lower-case form.
        QTest::newRow("receipt paper in capitals") << 0 << "paperWidth"
                                                   << "58MM";
        for (const char* key : {"queueNumberAlignment", "itemFormat", "dividerStyle", "paperWidth"})
            QTest::addRow("kitchen %s", key) << 1 << key << "Wavy_New";
        QTest::newRow("sales history paperWidth") << 2 << "paperWidth"
                                                  << "112mm";
    }
    void unknownStyleWordsAreWrittenBackAsTheyCame()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(QString, word);
        // Takes the record by value and finds its reader through decltype, so one lambda serves
        // three types. A failed read gives an empty second text, which makes the comparison fail.
        const auto rewritten = [&](auto record) {
            Json json = record.toJson();
            // Assigning to an existing key of an ordered_json keeps its place. The final
            // comparison can therefore demand the same key order as well as the same word.
            json[key.toStdString()] = word.toStdString();
            // The result is compared as text with what toJsonString() gives, so this text has to
            // be in that same compact form.
            const QString text = RecordJson::dumpCompact(json);
            const auto back = decltype(record)::fromJsonString(text);
            return back ? std::pair{text, back->toJsonString()} : std::pair{text, QString()};
        };
        // The three calls return the same pair type although the records differ, which is what
        // lets them share one conditional expression.
        const auto [text, back] = kind == 0 ? rewritten(ReceiptTemplateConfig::standard())
            : kind == 1                     ? rewritten(KitchenOrderTemplateConfig::standard())
                                            : rewritten(SalesHistoryReportTemplateConfig::full());
        QCOMPARE(back, text);
    }

    void wrongKindRejectsTheWholeRecord_data()
    {
        // True sends the text to the kitchen reader, false to the receipt reader.
        QTest::addColumn<bool>("kitchen");
        QTest::addColumn<QString>("text");
        // Values are not converted between types: "true" in quotes is no truth value, and 1 below
        // does not count as true.
        QTest::newRow("truth as text") << false << R"({"showHeader":"true"})";
        QTest::newRow("real as text") << false << R"({"itemFontSize":"30"})";
        QTest::newRow("text as number") << false << R"({"ticketTitle":5})";
        QTest::newRow("word as number") << false << R"({"summaryStyle":5})";
        QTest::newRow("whole as truth") << false << R"({"blankSpaceLines":true})";
        QTest::newRow("truth as number") << false << R"({"autoCut":1})";
        // The first two values are good, but the record is refused as a whole and not filled in
        // with defaults for the bad field.
        QTest::newRow("one bad among good") << false << R"({"presetName":"x","showTax":true,"footerText":["a"]})";
        QTest::newRow("empty text") << false << "";
        QTest::newRow("not JSON") << false << "{showHeader:true";
        QTest::newRow("a list") << false << "[]";
        QTest::newRow("JSON null") << false << "null";
        QTest::newRow("kitchen truth as text") << true << R"({"showOrderBy":"false"})";
        QTest::newRow("kitchen real as truth") << true << R"({"queueNumberFontSize":false})";
        QTest::newRow("kitchen text as object") << true << R"({"customFooterText":{}})";
        QTest::newRow("kitchen a number") << true << "5";
        // Truncated toward zero, but a number beyond the field's range is no whole number.
        QTest::newRow("blank lines beyond range") << false << R"({"blankSpaceLines":1e300})";
        // -1e19 lies below the smallest 64-bit integer, about -9.2e18, so converting it first and
        // checking afterwards would be undefined.
        QTest::newRow("kitchen blank lines below range") << true << R"({"blankSpaceLines":-1e19})";
        // This is 2 to the power 64 minus 1: the parser holds it as unsigned, and forced into a
        // signed 64-bit number it would turn into -1.
        QTest::newRow("blank lines unsigned beyond range") << false << R"({"blankSpaceLines":18446744073709551615})";
    }
    void wrongKindRejectsTheWholeRecord()
    {
        QFETCH(bool, kitchen);
        QFETCH(QString, text);
        if (kitchen)
            QVERIFY(!KitchenOrderTemplateConfig::fromJsonString(text));
        else
            QVERIFY(!ReceiptTemplateConfig::fromJsonString(text));
    }

    void hugeRealsKeepTheirDecimalPoint()
    {
        // The sizes are set directly on the record, which skips the range checks of the reader.
        // That allows writing values which no accepted text could bring in.
        ReceiptTemplateConfig r = ReceiptTemplateConfig::photoStyle();
        r.itemFontSize = 1e20;
        r.footerFontSize = 1e300;
        r.headerBarHeight = 2.5e-7;
        const QString text = r.toJsonString();
        // A shortest form such as 1e+20 has no decimal point, so the writer has to put .0 before
        // the exponent. In 2.5e-07 the point is already there and nothing may be added.
        QVERIFY2(text.contains(QStringLiteral(R"("itemFontSize":1.0e+20,)")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral(R"("footerFontSize":1.0e+300,)")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral(R"("headerBarHeight":2.5e-07,)")), qPrintable(text));
        const Json parsed = Json::parse(text.toStdString());
        // Parsing with the plain JSON library shows that the adjusted text is still valid JSON, is
        // typed as a real and has lost no precision.
        QVERIFY(parsed.at("itemFontSize").is_number_float());
        QVERIFY(parsed.at("footerFontSize").is_number_float());
        QCOMPARE(parsed.at("itemFontSize").get<double>(), 1e20);
        // Written faithfully, but no font is that large: the text does not read back.
        QVERIFY(!ReceiptTemplateConfig::fromJsonString(text));

        // A real that needs an exponent and lies within its range goes round unchanged.
        r.itemFontSize = 26.0;
        r.footerFontSize = 24.0;
        // headerBarHeight is still 2.5e-7, so this text does contain an exponent. It is accepted
        // because that field may go down to 0.
        const QString small = r.toJsonString();
        const auto back = ReceiptTemplateConfig::fromJsonString(small);
        QVERIFY(back);
        QVERIFY(*back == r);
        QCOMPARE(back->toJsonString(), small);

        // The kitchen record must add the decimal point in the same way.
        KitchenOrderTemplateConfig k = KitchenOrderTemplateConfig::photoStyle();
        k.queueNumberFontSize = 1e20;
        QVERIFY(k.toJsonString().contains(QStringLiteral(R"("queueNumberFontSize":1.0e+20,)")));
    }

    // Sizes and feeds are read within generous bounds; a number outside them rejects the record
    // as a value of the wrong type would, and is never turned into an integer.
    void numbersOutsideTheirRangeRejectTheRecord_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("read");
        // The value is passed as JSON text so that 30 and 30.0 stay distinct. The last argument
        // counts just for accepted rows and may be left out for the others.
        auto row = [](const char* record, const char* key, const char* value, bool taken, double read = 0) {
            QTest::addRow("%s %s %s", record, key, value) << QString::fromLatin1(record) << QString::fromLatin1(key)
                                                          << QString::fromLatin1(value) << taken << read;
        };
        // For this font size 1 and 400 are accepted while 0 and 400.5 are refused, so both limits
        // belong to the range.
        row("receipt", "itemFontSize", "1e300", false);
        row("receipt", "itemFontSize", "-5", false);
        row("receipt", "itemFontSize", "0", false);
        row("receipt", "itemFontSize", "1", true, 1);
        row("receipt", "itemFontSize", "30", true, 30); // an integer for a real
        row("receipt", "itemFontSize", "400", true, 400);
        row("receipt", "itemFontSize", "400.5", false);
        row("receipt", "footerFontSize", "-5", false);
        row("receipt", "footerFontSize", "1e20", false);
        // A bar may have no height at all, unlike a font, so here 0 is accepted and -1 is the
        // first whole number refused.
        row("receipt", "headerBarHeight", "0", true, 0);
        row("receipt", "headerBarHeight", "-1", false);
        row("receipt", "headerBarHeight", "1e300", false);
        row("receipt", "blankSpaceLines", "-5", false);
        // Cut to a whole number this would be 50 and acceptable, so the range has to be checked
        // before the fraction is dropped.
        row("receipt", "blankSpaceLines", "50.9", false);
        row("receipt", "blankSpaceLines", "50", true, 50);
        row("receipt", "blankSpaceLines", "0", true, 0);
        row("receipt", "blankSpaceLines", "1e300", false);
        row("kitchen", "queueNumberFontSize", "1e300", false);
        row("kitchen", "queueNumberFontSize", "-84", false);
        row("kitchen", "queueNumberFontSize", "84", true, 84);
        row("kitchen", "itemFontSize", "401", false);
        // Refused as a negative number before any cutting to -2 takes place.
        row("kitchen", "blankSpaceLines", "-2.7", false);
        row("kitchen", "blankSpaceLines", "-5", false);
        // Inside the range, so the fraction is dropped: 49.5 reads as 49 and is not rounded up to
        // 50.
        row("kitchen", "blankSpaceLines", "49.5", true, 49);
        row("kitchen", "blankSpaceLines", "51", false);
        // The sales history record has the same limits for its gap, with 50 accepted and 51
        // refused.
        row("salesHistory", "blankSpaceLines", "-5", false);
        row("salesHistory", "blankSpaceLines", "50", true, 50);
        row("salesHistory", "blankSpaceLines", "51", false);
        row("salesHistory", "blankSpaceLines", "1e300", false);
    }
    void numbersOutsideTheirRangeRejectTheRecord()
    {
        QFETCH(QString, record);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, taken);
        QFETCH(double, read);
        // A single key is enough, since the missing ones are filled from defaults; a refusal can
        // then come from this value alone.
        const QString text = QStringLiteral(R"({"%1":%2})").arg(key, value);
        // Gives the three record types one common result: it stays empty when the reader refuses
        // and otherwise holds the record as JSON.
        std::optional<Json> json;
        if (record == QLatin1String("receipt")) {
            if (const auto r = ReceiptTemplateConfig::fromJsonString(text))
                json = r->toJson();
        } else if (record == QLatin1String("kitchen")) {
            if (const auto k = KitchenOrderTemplateConfig::fromJsonString(text))
                json = k->toJson();
        } else if (const auto s = SalesHistoryReportTemplateConfig::fromJsonString(text)) {
            json = s->toJson();
        }
        QCOMPARE(json.has_value(), taken);
        // Reading the number as double works for whole fields too, so one expected column serves
        // font sizes and line counts.
        if (json)
            QCOMPARE(json->at(key.toStdString()).get<double>(), read);
    }

    void fromJsonThrowsOnWrongKind()
    {
        // The throwing form is for callers that already hold parsed JSON. It refuses a wrong value
        // type and, in the next check, a list in place of an object.
        QVERIFY_THROWS_EXCEPTION(std::exception, ReceiptTemplateConfig::fromJson(Json::parse(R"({"showTax":"yes"})")));
        QVERIFY_THROWS_EXCEPTION(std::exception, KitchenOrderTemplateConfig::fromJson(Json::array()));
    }

    void receiptCopyWithChangesOnlyWhatItNames()
    {
        const ReceiptTemplateConfig& source = ReceiptTemplateConfig::photoStyle();
        // Patch fields left unset keep the source's value. The name is a separate argument here,
        // so it appears in the result next to the one patched field.
        ReceiptTemplatePatch tax;
        tax.showTax = true;
        const auto copy = source.copyWith(QStringLiteral("custom"), tax);
        QCOMPARE(changedKeys(source.toJson(), copy.toJson()), (std::set<std::string>{"presetName", "showTax"}));

        // Every named argument lands in its own field and nowhere else.
        using Setter = std::function<void(ReceiptTemplatePatch&)>;
        // Pairs each JSON key with a setter for the patch field of that name. A value must differ
        // from the one in the photo style, or no changed key is found: autoCut is true there, so
        // it is set to false.
        const std::vector<std::pair<std::string, Setter>> fields{
            {"autoCut", [](auto& p) { p.autoCut = false; }},
            {"cashierLabel", [](auto& p) { p.cashierLabel = "x"; }},
            {"colItemLabel", [](auto& p) { p.colItemLabel = "x"; }},
            {"colPriceLabel", [](auto& p) { p.colPriceLabel = "x"; }},
            {"colQtyLabel", [](auto& p) { p.colQtyLabel = "x"; }},
            {"dateTimeFormat", [](auto& p) { p.dateTimeFormat = "x"; }},
            {"dateTimeLabel", [](auto& p) { p.dateTimeLabel = "x"; }},
            {"dividerStyle", [](auto& p) { setUnknown(p.dividerStyle); }},
            {"footerText", [](auto& p) { p.footerText = "x"; }},
            {"headerBarStyle", [](auto& p) { setUnknown(p.headerBarStyle); }},
            {"headerLayout", [](auto& p) { setUnknown(p.headerLayout); }},
            {"itemFontBold", [](auto& p) { p.itemFontBold = false; }},
            {"itemFontSize", [](auto& p) { p.itemFontSize = 1.5; }},
            {"paperWidth", [](auto& p) { setUnknown(p.paperWidth); }},
            {"paymentBoxAlignment", [](auto& p) { setUnknown(p.paymentBoxAlignment); }},
            {"paymentBoxMethod", [](auto& p) { p.paymentBoxMethod = "x"; }},
            {"paymentBoxShowUsd", [](auto& p) { p.paymentBoxShowUsd = false; }},
            {"paymentBoxStyle", [](auto& p) { setUnknown(p.paymentBoxStyle); }},
            {"primaryCurrency", [](auto& p) { setUnknown(p.primaryCurrency); }},
            {"showCashier", [](auto& p) { p.showCashier = false; }},
            {"showDateTime", [](auto& p) { p.showDateTime = false; }},
            {"showDiscount", [](auto& p) { p.showDiscount = true; }},
            {"showDualCurrencyTotal", [](auto& p) { p.showDualCurrencyTotal = false; }},
            {"showItemDeductUnit", [](auto& p) { p.showItemDeductUnit = true; }},
            {"showItemDivider", [](auto& p) { p.showItemDivider = true; }},
            {"showItemModifiers", [](auto& p) { p.showItemModifiers = false; }},
            {"showItemNotes", [](auto& p) { p.showItemNotes = false; }},
            {"showOrderNumber", [](auto& p) { p.showOrderNumber = true; }},
            {"showPaymentBox", [](auto& p) { p.showPaymentBox = false; }},
            {"showPoweredBy", [](auto& p) { p.showPoweredBy = true; }},
            {"showStoreAddress", [](auto& p) { p.showStoreAddress = true; }},
            {"showStoreLogo", [](auto& p) { p.showStoreLogo = true; }},
            {"showStoreName", [](auto& p) { p.showStoreName = true; }},
            {"showStorePhone", [](auto& p) { p.showStorePhone = true; }},
            {"showSubtotal", [](auto& p) { p.showSubtotal = true; }},
            {"showTableInfo", [](auto& p) { p.showTableInfo = false; }},
            {"showTax", [](auto& p) { p.showTax = true; }},
            {"showTicketTitle", [](auto& p) { p.showTicketTitle = true; }},
            {"summaryStyle", [](auto& p) { setUnknown(p.summaryStyle); }},
            {"tableInfoLabel", [](auto& p) { p.tableInfoLabel = "x"; }},
        };
        // Guards against an entry lost from the table. When a patch field is added, it needs an
        // entry above and a higher number here.
        QCOMPARE(int(fields.size()), 40);
        for (const auto& [key, set] : fields) {
            ReceiptTemplatePatch patch;
            set(patch);
            // Passing the source's own name keeps presetName out of the differences, so exactly
            // one key has to remain.
            const auto edited = source.copyWith(source.presetName, patch);
            QCOMPARE(changedKeys(source.toJson(), edited.toJson()), std::set<std::string>{key});
        }
    }

    void kitchenCopyWithChangesOnlyWhatItNames()
    {
        // The standard layout is the source here, so the values in the table further down must
        // differ from that preset and not from the photo style.
        const KitchenOrderTemplateConfig& source = KitchenOrderTemplateConfig::standard();
        KitchenOrderTemplatePatch switches;
        switches.showStoreLogo = true;
        switches.showStoreName = false;
        switches.showTicketTitle = false;
        switches.showQueueNumber = false;
        // A kitchen copy keeps its name unless the patch changes it, so these four switches leave
        // it called "standard".
        const auto mirrored = source.copyWith(switches);
        QCOMPARE(mirrored.presetName, QStringLiteral("standard"));
        QCOMPARE(changedKeys(source.toJson(), mirrored.toJson()),
                 (std::set<std::string>{"showStoreLogo", "showStoreName", "showTicketTitle", "showQueueNumber"}));

        // Name and format travel in the same patch, and both must show up as changed.
        KitchenOrderTemplatePatch edit;
        edit.presetName = QStringLiteral("custom");
        edit.itemFormat = KitchenItemFormat::qtyFirst;
        QCOMPARE(changedKeys(source.toJson(), source.copyWith(edit).toJson()),
                 (std::set<std::string>{"presetName", "itemFormat"}));
        QVERIFY(source.copyWith() == source);

        using Setter = std::function<void(KitchenOrderTemplatePatch&)>;
        // The same kind of table as for receipts, with presetName among the entries because it is
        // an ordinary patch field here.
        const std::vector<std::pair<std::string, Setter>> fields{
            {"autoCut", [](auto& p) { p.autoCut = false; }},
            {"customFooterText", [](auto& p) { p.customFooterText = "x"; }},
            {"dividerStyle", [](auto& p) { setUnknown(p.dividerStyle); }},
            {"itemFontBold", [](auto& p) { p.itemFontBold = false; }},
            {"itemFontSize", [](auto& p) { p.itemFontSize = 1.5; }},
            {"itemFormat", [](auto& p) { setUnknown(p.itemFormat); }},
            {"orderByLabel", [](auto& p) { p.orderByLabel = "x"; }},
            {"orderTimeFormat", [](auto& p) { p.orderTimeFormat = "x"; }},
            {"orderTimeLabel", [](auto& p) { p.orderTimeLabel = "x"; }},
            {"paperWidth", [](auto& p) { setUnknown(p.paperWidth); }},
            {"presetName", [](auto& p) { p.presetName = "x"; }},
            {"queueNumberAlignment", [](auto& p) { setUnknown(p.queueNumberAlignment); }},
            {"queueNumberFontSize", [](auto& p) { p.queueNumberFontSize = 1.5; }},
            {"queueNumberPrefix", [](auto& p) { p.queueNumberPrefix = "x"; }},
            {"showCustomerInfo", [](auto& p) { p.showCustomerInfo = true; }},
            {"showDividerBetweenItems", [](auto& p) { p.showDividerBetweenItems = true; }},
            {"showItemModifiers", [](auto& p) { p.showItemModifiers = false; }},
            {"showItemNotes", [](auto& p) { p.showItemNotes = false; }},
            {"showOrderBy", [](auto& p) { p.showOrderBy = false; }},
            {"showOrderNumber", [](auto& p) { p.showOrderNumber = false; }},
            {"showOrderTime", [](auto& p) { p.showOrderTime = false; }},
            {"showQueueNumber", [](auto& p) { p.showQueueNumber = false; }},
            {"showServiceType", [](auto& p) { p.showServiceType = false; }},
            {"showStoreLogo", [](auto& p) { p.showStoreLogo = true; }},
            {"showStoreName", [](auto& p) { p.showStoreName = false; }},
            {"showTableInfo", [](auto& p) { p.showTableInfo = false; }},
            {"showTicketTitle", [](auto& p) { p.showTicketTitle = false; }},
            {"ticketTitle", [](auto& p) { p.ticketTitle = "x"; }},
        };
        // Covers 28 of the record's 32 keys. Raise it together with the table when a patch field
        // is added.
        QCOMPARE(int(fields.size()), 28);
        for (const auto& [key, set] : fields) {
            KitchenOrderTemplatePatch patch;
            set(patch);
            QCOMPARE(changedKeys(source.toJson(), source.copyWith(patch).toJson()), std::set<std::string>{key});
        }
    }

    // Compared byte for byte, so a real written as a whole number (or the reverse), a missing or
    // reordered field, a blank between tokens and any changed value all show.
    void presetsMatchTheirDesignedText_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Fails the test when the fixture file is missing, unreadable or has lines with the wrong
        // number of cells, which would otherwise just leave fewer rows.
        QCOMPARE(presetTexts().size(), 10);
        for (const PresetText& preset : presetTexts())
            QTest::addRow("%s %s", qPrintable(preset.record), qPrintable(preset.name))
                << preset.record << preset.name << preset.text;
    }
    void presetsMatchTheirDesignedText()
    {
        QFETCH(QString, record);
        QFETCH(QString, name);
        QFETCH(QString, text);
        const auto [actual, readBack] = presetAndReadBack(record, name, text);
        // An empty text means that no preset has the name in the fixture. Checking it first keeps
        // the parser below from being given an empty string.
        QVERIFY2(!actual.isEmpty(), "no such preset");
        if (actual != text) {
            // Name the first field that differs before the whole texts.
            const Json want = Json::parse(text.toStdString());
            const Json have = Json::parse(actual.toStdString());
            // Goes through the expected keys in their order and stops at the first failure. The
            // values are compared as text because the library holds 2 and 2.0 to be equal; a
            // missing key is shown as null.
            for (const auto& [key, value] : want.items())
                QVERIFY2(have.contains(key) && have.at(key).dump() == value.dump(),
                         qPrintable(QStringLiteral("%1: %2, expected %3")
                                        .arg(QString::fromStdString(key),
                                             QString::fromStdString(have.value(key, Json()).dump()),
                                             QString::fromStdString(value.dump()))));
        }
        // Still needed after the loop, which cannot see an extra key or a changed order.
        QCOMPARE(actual, text);
        // Reading the designed text and writing it again must also give that text, independent of
        // the preset in the code.
        QCOMPARE(readBack, text);
    }

    void salesHistoryReaderTakesWholeGapsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("lines");
        // An empty object is accepted and gives a gap of 3 lines, the default preset's value.
        QTest::newRow("empty object") << QStringLiteral("{}") << true << qint64(3);
        QTest::newRow("whole") << QStringLiteral(R"({"blankSpaceLines":5})") << true << qint64(5);
        // Stricter than the receipt and kitchen readers, which cut 2.9 to 2: a real is refused
        // here even when it is a whole number.
        QTest::newRow("real") << QStringLiteral(R"({"blankSpaceLines":5.0})") << false << qint64(0);
        QTest::newRow("text") << QStringLiteral(R"({"blankSpaceLines":"5"})") << false << qint64(0);
        QTest::newRow("too large") << QStringLiteral(R"({"blankSpaceLines":1e300})") << false << qint64(0);
        // Blanks alone are not a JSON value, so they are refused and do not count as an empty
        // object.
        QTest::newRow("blanks") << QStringLiteral("   ") << false << qint64(0);
        QTest::newRow("array") << QStringLiteral("[]") << false << qint64(0);
        QTest::newRow("wrong switch") << QStringLiteral(R"({"showSummary":1})") << false << qint64(0);
    }
    void salesHistoryReaderTakesWholeGapsOnly()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(qint64, lines);
        const auto record = SalesHistoryReportTemplateConfig::fromJsonString(text);
        // The conversion to bool is written out because an optional converts to it only
        // explicitly.
        QCOMPARE(bool(record), read);
        if (record) {
            QCOMPARE(record->blankSpaceLines, lines);
            if (text == QLatin1String("{}"))
                QVERIFY(*record == SalesHistoryReportTemplateConfig::defaultPreset());
        }
    }

    void salesHistoryCopyAndGap()
    {
        // This copyWith takes no name but renames the copy to "custom" itself, so the expected
        // record below has to set that name by hand.
        const auto copy = SalesHistoryReportTemplateConfig::defaultPreset().copyWith({.showInvoiceList = true});
        auto expected = SalesHistoryReportTemplateConfig::defaultPreset();
        expected.showInvoiceList = true;
        expected.presetName = QStringLiteral("custom");
        QVERIFY(copy == expected);
        QCOMPARE(copy.blankSpaceLines, qint64(3));
        // Puts the number straight into a default record, which allows values the reader would
        // refuse, such as -5.
        auto gap = [](qint64 lines) {
            SalesHistoryReportTemplateConfig s;
            s.blankSpaceLines = lines;
            return s.gapDots();
        };
        // The result is held between 60 and 200: 3 lines give 90, while 1 line is raised to 60 and
        // 10 lines are brought down to 200.
        QCOMPARE(gap(1), 60);
        QCOMPARE(gap(3), 90);
        QCOMPARE(gap(10), 200);
        QCOMPARE(gap(-5), 60);
        // Scaling the largest qint64 would overflow, so this passes only if the limit takes effect
        // without such an overflow.
        QCOMPARE(gap(std::numeric_limits<qint64>::max()), 200);
    }

    void presetsHoldTheirOwnValues()
    {
        const auto& photo = ReceiptTemplateConfig::photoStyle();
        // Qt treats a null and an empty string as equal, so this checks for no text and does not
        // tell the two apart.
        QCOMPARE(photo.paymentBoxMethod, QString());
        QVERIFY(photo.primaryCurrency == ReceiptCurrency::khr);
        QVERIFY(ReceiptTemplateConfig::minimalist().summaryStyle == SummaryStyle::both);
        QCOMPARE(ReceiptTemplateConfig::compact58mm().blankSpaceLines, 1);
        QVERIFY(ReceiptTemplateConfig::standard().paymentBoxAlignment == PaymentBoxAlignment::fullWidth);
        QCOMPARE(KitchenOrderTemplateConfig::compact58mm().orderTimeFormat, QStringLiteral("hh:mma"));
        // "custom" is the name given to edited records and must not be found as a preset. The next
        // check shows that a receipt layout's name is not valid for kitchen orders.
        QVERIFY(!ReceiptTemplateConfig::preset(QStringLiteral("custom")));
        QVERIFY(!KitchenOrderTemplateConfig::preset(QStringLiteral("minimalist")));
    }

    void receiptDateFormats_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        // The morning hour needs a leading zero, and day 30 cannot be taken for a month, so
        // swapped parts would show in the result.
        const QDateTime t(QDate(2026, 10, 30), QTime(9, 18), Qt::UTC);
        QTest::newRow("default") << "dd-MM-yy hh:mma" << t << "30-10-26 09:18AM";
        QTest::newRow("full year 12h") << "dd-MM-yyyy hh:mma" << t << "30-10-2026 09:18AM";
        QTest::newRow("iso") << "yyyy-MM-dd HH:mm" << t << "2026-10-30 09:18";
        QTest::newRow("slashes") << "dd/MM/yyyy HH:mm" << t << "30/10/2026 09:18";
        QTest::newRow("dashes 24h") << "dd-MM-yyyy HH:mm" << t << "30-10-2026 09:18";
        QTest::newRow("time only") << "hh:mma" << t << "09:18AM";
        // A pattern outside the supported ones is not interpreted: the output falls back to the
        // default form with a two-digit year.
        QTest::newRow("unknown pattern") << "MMMM" << t << "30-10-26 09:18AM";
        // On the 12-hour clock hour 0 is written as 12 with AM, and hour 12 in the next row stays
        // 12 with PM. Taking the hour modulo 12 without this step would print 00:05.
        QTest::newRow("just after midnight")
            << "hh:mma" << QDateTime(QDate(2026, 1, 1), QTime(0, 5), Qt::UTC) << "12:05AM";
        QTest::newRow("noon") << "hh:mma" << QDateTime(QDate(2026, 1, 1), QTime(12, 5), Qt::UTC) << "12:05PM";
        QTest::newRow("24h afternoon") << "yyyy-MM-dd HH:mm" << QDateTime(QDate(2026, 1, 1), QTime(13, 5), Qt::UTC)
                                       << "2026-01-01 13:05";
        // A two-digit 99 could be read as 2099, so for years before 2000 this pattern writes all
        // four digits.
        QTest::newRow("before 2000") << "dd-MM-yy hh:mma" << QDateTime(QDate(1999, 12, 31), QTime(23, 59), Qt::UTC)
                                     << "31-12-1999 11:59PM";
    }
    void receiptDateFormats()
    {
        QFETCH(QString, pattern);
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        ReceiptTemplatePatch patch;
        // The pattern goes in through a patch, so the test also relies on copyWith handing
        // dateTimeFormat on.
        patch.dateTimeFormat = pattern;
        QCOMPARE(ReceiptTemplateConfig::photoStyle().copyWith(QStringLiteral("custom"), patch).formatDateTime(time),
                 expected);
    }

    void kitchenDateFormats_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        const QDateTime t(QDate(2026, 10, 30), QTime(9, 18), Qt::UTC);
        QTest::newRow("default") << "dd-MM-yyyy hh:mma" << t << "30-10-2026 09:18AM";
        // Kitchen orders do not support this receipt pattern, so it is treated as unknown and the
        // year comes out in full.
        QTest::newRow("two-digit year is not offered") << "dd-MM-yy hh:mma" << t << "30-10-2026 09:18AM";
        QTest::newRow("iso") << "yyyy-MM-dd HH:mm" << t << "2026-10-30 09:18";
        QTest::newRow("slashes") << "dd/MM/yyyy HH:mm" << t << "30/10/2026 09:18";
        // Exactly midnight is the start of the day and must read 12:00AM, not 00:00AM or 12:00PM.
        QTest::newRow("midnight") << "hh:mma" << QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC) << "12:00AM";
        // An empty pattern also falls back to the default form and does not give an empty time.
        QTest::newRow("unknown") << "" << t << "30-10-2026 09:18AM";
    }
    void kitchenDateFormats()
    {
        QFETCH(QString, pattern);
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        KitchenOrderTemplatePatch patch;
        // Set through the patch as for receipts, but the name can stay unset because the kitchen
        // copy does not require one.
        patch.orderTimeFormat = pattern;
        QCOMPARE(KitchenOrderTemplateConfig::photoStyle().copyWith(patch).formatDateTime(time), expected);
    }
};

KIRRALO_TEST_MAIN(TestLayoutRecords)
} // namespace test_layout_records
#include "test_layout_records.moc"
