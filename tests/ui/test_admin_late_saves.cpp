#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "screens/admin/category_dialog.h"
#include "screens/admin/item_editor_dialog.h"
#include "services/api_service.h"
#include "shell/toast_service.h"
#include "state/catalogue/category_admin.h"
#include "state/catalogue/item_editor_state.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

namespace test_admin_late_saves {

// Category and item saves whose answer comes after the till gave up on it: the back office is
// read back before Save is offered again, so it ends with exactly one record whether the request
// was applied late or never, and a press while the outcome is open sends nothing.
namespace {
using Json = nlohmann::ordered_json;

constexpr int kLimitMs = 500;   // the till gives up on a request here
constexpr int kLateMs = 2500;   // and the stand-in answers it here
constexpr int kWindowMs = 5000; // a write missing from the read-back after this never landed

QString text(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The stand-in's records of `list` named `name`.
int countNamed(const Json& data, const char* list, const QString& name)
{
    int count = 0;
    for (const Json& record : data[list])
        count += text(record["name"]) == name ? 1 : 0;
    return count;
}

QString nameOf(const Json& data, const char* list, int id)
{
    for (const Json& record : data[list])
        if (record["id"].get<int>() == id)
            return text(record["name"]);
    return {};
}

void retype(QWidget* dialog, const QString& field, const QString& value)
{
    auto* edit = named<QLineEdit>(dialog, field);
    QVERIFY2(edit, qPrintable(field));
    edit->selectAll();
    QTest::keyClicks(edit, value);
}

// A field of the item editor's body and how a row makes the editor send a new value for it alone:
// what the stored item holds first, and what is changed in the editor.
struct FieldEdit {
    Json stored;
    std::function<void(ItemEditorState&)> change;
};

// Every key of the item body, each with an edit that changes only it. Keys whose value follows
// from another (the units, the recipe's marks) start from a stored item on which they disagree.
const QList<QPair<QString, FieldEdit>>& fieldEdits()
{
    using W = ItemEditorState;
    static const QList<QPair<QString, FieldEdit>> edits{
        {"name", {{}, [](W& w) { w.name = QStringLiteral("Hot Latte, renamed"); }}},
        {"sku", {{}, [](W& w) { w.sku = QStringLiteral("COF-002B"); }}},
        {"barcode", {{}, [](W& w) { w.barcode = QStringLiteral("8850000000998"); }}},
        {"price", {{}, [](W& w) { w.priceText = QStringLiteral("2.75"); }}},
        {"wholesalePrice", {{}, [](W& w) { w.wholesalePriceText = QStringLiteral("1.75"); }}},
        {"costPrice", {{}, [](W& w) { w.costPriceText = QStringLiteral("0.95"); }}},
        {"categoryId", {{}, [](W& w) { w.categoryId = 2; }}},
        {"imageUrl", {{}, [](W& w) { w.imageUrl = QStringLiteral("/images/demo-product-3.png"); }}},
        {"trackStock",
         {{{"trackStock", false}, {"stockQuantity", 0}, {"lowStockThreshold", 0}}, [](W& w) { w.trackStock = true; }}},
        {"stockQuantity", {{}, [](W& w) { w.stockQuantityText = QStringLiteral("7"); }}},
        {"lowStockThreshold", {{}, [](W& w) { w.lowStockThresholdText = QStringLiteral("5"); }}},
        {"description", {{}, [](W& w) { w.description = QStringLiteral("Less sugar"); }}},
        {"isActive", {{}, [](W& w) { w.active = false; }}},
        {"trackingUnit", {{{"saleUnit", "cup"}}, [](W& w) { w.setDeductionUnit(QStringLiteral("cup")); }}},
        {"saleUnit", {{{"trackingUnit", "cup"}}, [](W& w) { w.setDeductionUnit(QStringLiteral("cup")); }}},
        {"purchasingUnit", {{}, [](W& w) { w.setPurchasingUnit(QStringLiteral("box")); }}},
        {"printerLocation", {{}, [](W& w) { w.printerLocation = QStringLiteral("Kitchen"); }}},
        // Marked composite by its flag alone: the editor sends the type that goes with it.
        {"type",
         {{{"isCompositeItem", true},
           {"trackStock", false},
           {"stockQuantity", 0},
           {"lowStockThreshold", 0},
           {"costPrice", 0.0}},
          [](W&) {}}},
        // Composite by its type alone: the editor sends the flag.
        {"isCompositeItem",
         {{{"type", 2}, {"trackStock", false}, {"stockQuantity", 0}, {"lowStockThreshold", 0}, {"costPrice", 0.0}},
          [](W&) {}}},
        {"isMultiSize",
         {{},
          [](W& w) {
              w.addVariantRow();
              w.setVariantName(0, QStringLiteral("Large"));
              w.setVariantPrice(0, QStringLiteral("2.9"));
          }}},
    };
    return edits;
}

// The keys on which the body `sent` and the record `stored` differ, each as the record reads it.
QStringList differingKeys(const Json& sent, const Product& stored)
{
    const Json wanted = Product::fromJson(sent).toJson();
    const Json held = stored.toJson();
    QStringList keys;
    for (auto it = sent.begin(); it != sent.end(); ++it) {
        const Json& a = wanted[it.key()];
        const Json& b = held[it.key()];
        const bool same = a.is_number() && b.is_number() ? qAbs(a.get<double>() - b.get<double>()) < 0.005 : a == b;
        if (!same)
            keys << QString::fromStdString(it.key());
    }
    return keys;
}

// What a row saves and where: the dialog's controls, the write's address and the stand-in's list.
struct Kind {
    bool category = true;
    bool update = false;
    const char* list() const { return category ? "categories" : "products"; }
    int editedId() const { return category ? 2 : 1; }
    QString path() const
    {
        const QString base = category ? QStringLiteral("/api/categories") : QStringLiteral("/api/products");
        return update ? base + QLatin1Char('/') + QString::number(editedId()) : base;
    }
    QString method() const { return update ? QStringLiteral("PUT") : QStringLiteral("POST"); }
    QString nameField() const { return category ? QStringLiteral("categoryName") : QStringLiteral("itemName"); }
    QString saveButton() const
    {
        return category ? QStringLiteral("categoryDialogConfirm") : QStringLiteral("itemEditorSave");
    }
    QString checkLine() const
    {
        return category ? QStringLiteral("categoryDialogCheck") : QStringLiteral("itemEditorCheck");
    }
    QString savedKey() const
    {
        if (category)
            return update ? QStringLiteral("category_updated_success") : QStringLiteral("category_created_success");
        return update ? QStringLiteral("item_updated_success") : QStringLiteral("item_created_success");
    }
};
} // namespace

class TestAdminLateSaves : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<PosState> m_state;
    std::unique_ptr<LayerStack> m_stack;
    QWidget* m_host = nullptr;
    std::optional<QCoro::Task<bool>> m_categoryDialog;

    // The dialog of `kind` opened over the page, for a new record or the edited one.
    ModalDialog* open(const Kind& kind)
    {
        if (kind.category) {
            const CategoryAdmin::Listing listing = awaitTask(CategoryAdmin::load(*m_state));
            std::optional<Category> editing;
            for (const Category& c : listing.categories)
                if (kind.update && c.id == kind.editedId())
                    editing = c;
            m_categoryDialog.emplace(
                CategoryDialog::open(m_host, *m_state, listing.categories, listing.branches, editing));
        } else {
            ApiService& api = m_state->api();
            ItemEditorContext context{awaitTask(api.fetchAllProducts()),
                                      awaitTask(api.fetchCategories()),
                                      awaitTask(api.fetchModifierGroups()),
                                      {},
                                      {}};
            std::optional<Product> product;
            if (kind.update)
                product = awaitTask(api.fetchProductById(kind.editedId()));
            awaitTask(ItemEditorDialog::showItemDialog(m_host, *m_state, std::move(context), product));
        }
        ModalDialog* dialog = nullptr;
        static_cast<void>(QTest::qWaitFor([&] { return (dialog = m_stack->topModal()) != nullptr; }, 5000));
        return dialog;
    }

    int writes(const Kind& kind)
    {
        int count = 0;
        for (const Json& entry : m_backoffice.settledJournal())
            count += text(entry["method"]) == kind.method() && text(entry["path"]) == kind.path() ? 1 : 0;
        return count;
    }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        clearToasts();
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(m_state->api());
        m_state->isLoading = false;
        m_state->api().setTimeouts({.requestMs = kLimitMs});
        m_state->pendingWrites().setWindow(kWindowMs);
        m_stack = std::make_unique<LayerStack>();
        m_stack->resize(1366, 768);
        m_host = new QWidget;
        m_stack->setPage(m_host);
        m_stack->show();
    }

    void cleanup()
    {
        m_categoryDialog.reset();
        m_stack.reset();
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // {category, item} × {create, update} × {applied when it was answered, late; never applied}.
    // Never applied, the save is said as not stored in the cashier's language and may go again.
    void lateAnswerStoresOneRecord_data()
    {
        QTest::addColumn<bool>("category");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("language");
        for (const bool category : {true, false}) {
            for (const bool update : {false, true}) {
                for (const bool applied : {true, false}) {
                    const QString tag = QStringLiteral("%1 %2, %3")
                                            .arg(category ? "category" : "item", update ? "update" : "create",
                                                 applied ? "applied late" : "never applied");
                    QTest::newRow(qPrintable(tag))
                        << category << update << applied << (applied ? QStringLiteral("en") : QStringLiteral("km"));
                }
            }
        }
    }
    void lateAnswerStoresOneRecord()
    {
        QFETCH(bool, category);
        QFETCH(bool, update);
        QFETCH(bool, applied);
        QFETCH(QString, language);
        const Kind kind{category, update};
        const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
        m_state->settings().setLanguage(language);
        const QString name = QStringLiteral("Saved: ") + QString::fromLatin1(QTest::currentDataTag());
        const int before = int(m_backoffice.data()[kind.list()].size());
        ModalDialog* opened = open(kind);
        QVERIFY(opened);
        QPointer<ModalDialog> dialog(opened);
        retype(dialog, kind.nameField(), name);
        if (!category && !update)
            retype(dialog, QStringLiteral("itemPrice"), QStringLiteral("2.5"));
        QVERIFY(m_backoffice.resetJournal());
        Json script{{"method", kind.method().toStdString()}, {"path", kind.path().toStdString()}, {"delayMs", kLateMs}};
        if (!applied) { // answered as stored, late, without having been applied
            script["status"] = update ? 204 : 201;
            script["body"] = update ? "" : "{}";
        }
        QVERIFY(m_backoffice.script(script));
        tap(dialog, kind.saveButton());

        // The outcome is open: said, Save off, and a press sends nothing.
        auto* line = named<QLabel>(dialog, kind.checkLine());
        QVERIFY(line);
        QTRY_VERIFY_WITH_TIMEOUT(line->isVisible(), 5000);
        QCOMPARE(line->text(), ::tr(QStringLiteral("catalogue_save_checking")));
        saveScreenshot(m_stack.get(),
                       QStringLiteral("admin-late-save-%1-%2-%3")
                           .arg(category ? "category" : "item", update ? "update" : "create", language));
        auto* save = named<QPushButton>(dialog, kind.saveButton());
        QVERIFY(!save->isEnabled());
        save->click();

        if (applied) {
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || dialog->isDone(), 15000);
            QTRY_VERIFY(toastTexts().contains(::tr(kind.savedKey())));
            QCOMPARE(writes(kind), 1);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(toastTexts().contains(::tr(QStringLiteral("catalogue_save_not_stored"))), 15000);
            QVERIFY(dialog && !dialog->isDone());
            QVERIFY(save->isEnabled());
            QVERIFY(!line->isVisible());
            QCOMPARE(named<QLineEdit>(dialog, kind.nameField())->text(), name);
            QCOMPARE(writes(kind), 1);
            QVERIFY(m_backoffice.clearScripts());
            tap(dialog, kind.saveButton());
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || dialog->isDone(), 10000);
            QTRY_VERIFY(toastTexts().contains(::tr(kind.savedKey())));
            QCOMPARE(writes(kind), 2);
        }
        QVERIFY2(!toastTexts().join(QLatin1Char('|')).contains(QLatin1String("Error")),
                 qPrintable(toastTexts().join(QLatin1Char('|'))));

        // The back office holds it once: a create added one record, an update none.
        const Json data = m_backoffice.data();
        QCOMPARE(countNamed(data, kind.list(), name), 1);
        QCOMPARE(int(data[kind.list()].size()), before + (update ? 0 : 1));
        if (update)
            QCOMPARE(nameOf(data, kind.list(), kind.editedId()), name);
    }

    // While the back office cannot be read, nothing is concluded, even past the window: the
    // dialog says so and keeps Save off until a read-back finds the category.
    void unreadableBackOfficeKeepsSaveOff()
    {
        const InterfaceLanguage shown(QLocale::English);
        m_state->settings().setLanguage(QStringLiteral("en"));
        const Kind kind{true, false};
        const QString name = QStringLiteral("Read back at last");
        QPointer<ModalDialog> dialog(open(kind));
        QVERIFY(dialog);
        retype(dialog, kind.nameField(), name);
        QVERIFY(m_backoffice.resetJournal());
        QVERIFY(m_backoffice.script({{"method", "POST"}, {"path", "/api/categories"}, {"delayMs", kLateMs}}));
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/categories"}, {"status", 503}, {"body", "busy"}, {"times", -1}}));
        tap(dialog, kind.saveButton());
        auto* line = named<QLabel>(dialog, kind.checkLine());
        QTRY_VERIFY_WITH_TIMEOUT(line->isVisible(), 5000);
        QCOMPARE(line->text(), ::tr(QStringLiteral("catalogue_save_check_failed")));
        // Read-backs refused from the limit on, a pace apart, until the window has passed.
        const int refusals = 2 + kWindowMs / m_state->pendingWrites().settleInterval();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                int gets = 0;
                for (const Json& entry : m_backoffice.settledJournal())
                    gets += text(entry["method"]) == "GET" && text(entry["path"]) == "/api/categories" ? 1 : 0;
                return gets >= refusals;
            }(),
            20000);
        QVERIFY(dialog && !dialog->isDone());
        QVERIFY(!named<QPushButton>(dialog, kind.saveButton())->isEnabled());
        QVERIFY(named<QPushButton>(dialog, QStringLiteral("categoryDialogCancel"))->isEnabled());
        QVERIFY(!toastTexts().contains(::tr(QStringLiteral("catalogue_save_not_stored"))));

        QVERIFY(m_backoffice.clearScripts());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || dialog->isDone(), 15000);
        QTRY_VERIFY(toastTexts().contains(::tr(kind.savedKey())));
        QCOMPARE(countNamed(m_backoffice.data(), kind.list(), name), 1);
        QCOMPARE(writes(kind), 1);
    }

    // One row per field the item editor sends, with the stored item differing from the body in
    // that field alone. Cut and never applied, the save is "not stored" and the item keeps its
    // values, well before the window; applied late, it is "saved" soon after it landed.
    void itemSaveReadsBackEveryField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("late");
        for (const auto& [field, edit] : fieldEdits())
            QTest::newRow(qPrintable(field + QStringLiteral(", cut, never applied"))) << field << false;
        for (const QString& field : {QStringLiteral("costPrice"), QStringLiteral("stockQuantity")})
            QTest::newRow(qPrintable(field + QStringLiteral(", landed late"))) << field << true;
    }
    void itemSaveReadsBackEveryField()
    {
        QFETCH(QString, field);
        QFETCH(bool, late);
        const InterfaceLanguage shown(QLocale::English);
        m_state->settings().setLanguage(QStringLiteral("en"));
        // Neither the window nor the pace of the order writes' checks is what settles these.
        m_state->pendingWrites().setWindow(60000);
        m_state->pendingWrites().setBrokenOffGrace(300);
        constexpr int kItem = 2; // a stock-kept latte without sizes
        const FieldEdit* edit = nullptr;
        for (const auto& [name, e] : fieldEdits())
            if (name == field)
                edit = &e;
        QVERIFY(edit);
        ApiService& api = m_state->api();
        Json stored{{"trackStock", true},
                    {"stockQuantity", 10},
                    {"lowStockThreshold", 2},
                    {"costPrice", 0.8},
                    {"wholesalePrice", 1.5},
                    {"description", "Hot milk coffee"},
                    {"trackingUnit", "pcs"},
                    {"saleUnit", "pcs"},
                    {"purchasingUnit", "pcs"},
                    {"isCompositeItem", false},
                    {"type", 0}};
        for (auto it = edit->stored.begin(); it != edit->stored.end(); ++it)
            stored[it.key()] = it.value();
        awaitTask(api.updateProduct(kItem, stored));
        const std::optional<Product> before = awaitTask(api.fetchProductById(kItem));
        QVERIFY(before);

        ItemEditorContext context{awaitTask(api.fetchAllProducts()),
                                  awaitTask(api.fetchCategories()),
                                  awaitTask(api.fetchModifierGroups()),
                                  {},
                                  {}};
        awaitTask(ItemEditorDialog::showItemDialog(m_host, *m_state, std::move(context), before));
        QPointer<ItemEditorDialog> dialog;
        QTRY_VERIFY((dialog = qobject_cast<ItemEditorDialog*>(m_stack->topModal())) != nullptr);
        edit->change(dialog->work());

        const std::string path = "/api/products/" + std::to_string(kItem);
        QVERIFY(m_backoffice.resetJournal());
        if (late)
            QVERIFY(m_backoffice.script({{"method", "PUT"}, {"path", path}, {"delayMs", kLateMs}}));
        else
            QVERIFY(m_backoffice.script({{"method", "PUT"}, {"path", path}, {"fault", "reset"}, {"times", -1}}));
        tap(dialog, QStringLiteral("itemEditorSave"));

        // The row changes what it names and nothing else.
        Json sent;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const Json& entry : m_backoffice.journal())
                    if (text(entry["method"]) == "PUT" && text(entry["path"]) == QString::fromStdString(path))
                        sent = Json::parse(text(entry["body"]).toStdString(), nullptr, false);
                return sent.is_object();
            }(),
            5000);
        QCOMPARE(differingKeys(sent, *before), QStringList{field});

        if (late) {
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || dialog->isDone(), 12000);
            QTRY_VERIFY(toastTexts().contains(::tr(QStringLiteral("item_updated_success"))));
            const std::optional<Product> after = awaitTask(api.fetchProductById(kItem));
            QVERIFY(after && differingKeys(sent, *after).isEmpty());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(toastTexts().contains(::tr(QStringLiteral("catalogue_save_not_stored"))), 12000);
            QVERIFY(dialog && !dialog->isDone());
            QVERIFY(named<QPushButton>(dialog, QStringLiteral("itemEditorSave"))->isEnabled());
            QVERIFY(!toastTexts().contains(::tr(QStringLiteral("item_updated_success"))));
            QCOMPARE(awaitTask(api.fetchProductById(kItem)), before);
        }
    }

    // A category save whose exchange broke off is settled within the short grace that order
    // writes are given, not the window: never applied, it is "not stored"; applied before its
    // answer broke, "saved".
    void brokenOffCategorySaveSettlesInSeconds_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("applied");
        QTest::newRow("update reset, never applied") << true << QStringLiteral("reset") << false;
        QTest::newRow("create closed unanswered, never applied") << false << QStringLiteral("drop") << false;
        QTest::newRow("create applied, its answer broken off") << false << QStringLiteral("bodyBytes") << true;
    }
    void brokenOffCategorySaveSettlesInSeconds()
    {
        QFETCH(bool, update);
        QFETCH(QString, fault);
        QFETCH(bool, applied);
        const InterfaceLanguage shown(QLocale::English);
        m_state->settings().setLanguage(QStringLiteral("en"));
        m_state->pendingWrites().setWindow(60000);
        const Kind kind{true, update};
        const QString name = QStringLiteral("Cut: ") + QString::fromLatin1(QTest::currentDataTag());
        QPointer<ModalDialog> dialog(open(kind));
        QVERIFY(dialog);
        retype(dialog, kind.nameField(), name);
        QVERIFY(m_backoffice.resetJournal());
        Json script{{"method", kind.method().toStdString()}, {"path", kind.path().toStdString()}, {"times", -1}};
        if (fault == QLatin1String("bodyBytes"))
            script["bodyBytes"] = 5;
        else
            script["fault"] = fault.toStdString();
        QVERIFY(m_backoffice.script(script));
        tap(dialog, kind.saveButton());

        // Well inside the window: only the grace can have settled it.
        if (applied) {
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || dialog->isDone(), 20000);
            QTRY_VERIFY(toastTexts().contains(::tr(kind.savedKey())));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(toastTexts().contains(::tr(QStringLiteral("catalogue_save_not_stored"))), 20000);
            QVERIFY(dialog && !dialog->isDone());
            QVERIFY(named<QPushButton>(dialog, kind.saveButton())->isEnabled());
        }
        QCOMPARE(countNamed(m_backoffice.data(), kind.list(), name), applied ? 1 : 0);
        QCOMPARE(writes(kind), 1);
    }
};

KIRRALO_TEST_MAIN(TestAdminLateSaves)
} // namespace test_admin_late_saves
#include "test_admin_late_saves.moc"
