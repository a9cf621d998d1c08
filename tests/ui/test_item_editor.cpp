#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "screens/admin/image_choice.h"
#include "screens/admin/item_editor_dialog.h"
#include "services/api_service.h"
#include "state/catalogue/catalogue_picture.h"
#include "state/catalogue/item_editor_state.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace test_item_editor {

// The item editor against the stand-in back office: what a save sends and in which order, what
// a failed load or a failed save leaves alone, the picture upload, and the working state's rules
// (bulk sizes, recipe cost, checks) without widgets.
namespace {
using Json = nlohmann::ordered_json;

// Anything that is not a string, such as a JSON null, becomes an empty string instead of a thrown
// type error, so journal fields can be joined and compared without a check at each use.
QString text(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// ordered_json keeps keys in the order they were parsed or inserted, so comparing this list with
// an expected one checks the order of the keys as well as their names.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// Toasts already on their way out are skipped. The tests compare the whole list, so a second toast
// of the same type fails them just as a missing one does.
QStringList toastsOf(ToastType type)
{
    QStringList out;
    for (const Toast& toast : ToastService::instance()->activeToasts())
        if (!toast.leaving && toast.type == type)
            out << toast.message;
    return out;
}

// Stock tracking is on because the recipe's candidate list leaves untracked items out. A cost of 0
// stands for "no cost known", and the recipe then counts the price instead.
Product ingredient(int id, const QString& name, double price, double cost, const QString& sku = {})
{
    Product p = kit::product(id, name, price);
    p.costPrice = cost;
    p.sku = sku;
    p.trackStock = true;
    return p;
}

using kit::category;

// Each product is here for one case. The latte holds the barcode that the duplicate check runs
// into, Milk has no cost, Beans has both a cost and a price, and the last two are tracked but must
// still not be offered as ingredients, one for its "mod-" SKU and the other for its "└" name.
ItemEditorState::Lists offlineLists()
{
    ItemEditorState::Lists lists;
    lists.categories = {category(1, QStringLiteral("Coffee")), category(2, QStringLiteral("Tea"))};
    Product latte;
    latte.id = 1;
    latte.name = QStringLiteral("Iced Latte");
    latte.barcode = QStringLiteral("ABC-123");
    lists.products = {latte, ingredient(24, QStringLiteral("Milk"), 2.5, 0),
                      ingredient(25, QStringLiteral("Beans"), 9, 1.2, QStringLiteral("ING-2")),
                      ingredient(26, QStringLiteral("MOD extra"), 1, 0, QStringLiteral("mod-1")),
                      ingredient(27, QStringLiteral("└ child"), 1, 0)};
    return lists;
}

// Presses a button of the editor's scrolling body once it is scrolled into view: the body's
// kinetic scroller holds a synthetic press back, so the button is clicked as a tap let through.
void tapInView(QWidget* dialog, const QString& name)
{
    auto* scroll = named<QScrollArea>(dialog, QStringLiteral("itemEditorScroll"));
    auto* button = named<QAbstractButton>(dialog, name);
    // A failed check returns from this helper only. The calling test runs on, so its later checks
    // may fail as a result of this one.
    QVERIFY2(scroll && button, qPrintable(name));
    // Scrolling comes first and its events are run before the visibility check, so the check sees
    // the place where the button ended up.
    scroll->ensureWidgetVisible(button);
    QCoreApplication::processEvents();
    QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name));
    button->click();
    QCoreApplication::processEvents(); // the redraw's old controls go
}

// The requests that reached the back office's API (picture loads left out).
Json apiRequests(const Json& journal)
{
    Json out = Json::array();
    for (const Json& entry : journal)
        if (text(entry["path"]).startsWith(QLatin1String("/api/")))
            out.push_back(entry);
    return out;
}

// The order counts, as the bodies are compared through keysOf(). A new item sends exactly these
// keys, and an edited one adds "id" after the last.
const QStringList productKeys{"name",
                              "sku",
                              "barcode",
                              "price",
                              "wholesalePrice",
                              "costPrice",
                              "categoryId",
                              "imageUrl",
                              "trackStock",
                              "stockQuantity",
                              "lowStockThreshold",
                              "description",
                              "isActive",
                              "trackingUnit",
                              "saleUnit",
                              "purchasingUnit",
                              "printerLocation",
                              "type",
                              "isCompositeItem",
                              "isMultiSize"};
} // namespace

// Members are destroyed in reverse order of declaration, so the stack with its dialogs goes before
// the PosState they refer to, even when cleanup() did not get that far.
class TestItemEditor : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    // Bound to a part of m_env, so it has to be declared after it. One back office serves the
    // whole run, which is why a test that changes a seeded item puts it back.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<PosState> m_state;
    std::unique_ptr<LayerStack> m_stack;
    QWidget* m_host = nullptr;
    QTemporaryDir m_files;

    // Fetches the lists as the running program would, through the API. The three requests go into
    // the journal, so a test that counts requests resets it after calling this or context().
    ItemEditorState::Lists lists()
    {
        ApiService& api = m_state->api();
        ItemEditorState::Lists out;
        out.products = awaitTask(api.fetchAllProducts());
        out.categories = awaitTask(api.fetchCategories());
        out.sharedGroups = awaitTask(api.fetchModifierGroups());
        return out;
    }

    // The values are matched to ItemEditorContext by position: products, categories, shared
    // groups. The last two members stay empty.
    ItemEditorContext context()
    {
        const ItemEditorState::Lists l = lists();
        return {l.products, l.categories, l.sharedGroups, {}, {}};
    }

    std::optional<Product> product(int id) { return awaitTask(m_state->api().fetchProductById(id)); }

    // Method, path and query of every request since the last reset, in order.
    QStringList requests()
    {
        QStringList out;
        for (const Json& entry : m_backoffice.settledJournal()) {
            // The question mark is added only when there is a query, so expected lines read "PUT
            // /api/products/1" or "POST /api/modifiers/product/1?categoryId=1".
            const QString query = text(entry["query"]);
            out << text(entry["method"]) + QLatin1Char(' ') + text(entry["path"])
                    + (query.isEmpty() ? QString() : QLatin1Char('?') + query);
        }
        return out;
    }

    // Takes a line in exactly the form requests() gives, query included, and returns the body of
    // the first match since the last reset. Without a match the result is a JSON null.
    Json bodyOf(const QString& request)
    {
        for (const Json& entry : m_backoffice.settledJournal()) {
            const QString query = text(entry["query"]);
            const QString line = text(entry["method"]) + QLatin1Char(' ') + text(entry["path"])
                + (query.isEmpty() ? QString() : QLatin1Char('?') + query);
            // With exceptions switched off, a body that is not JSON comes back as a discarded
            // value instead of throwing out of the test.
            if (line == request)
                return Json::parse(text(entry["body"]).toStdString(), nullptr, false);
        }
        return Json();
    }

    // Returns an empty path when the picture cannot be written. The name may contain folders, as
    // in "shots/latte art.png", so they are made first.
    QString writePng(const QString& name, QSize size = {8, 8})
    {
        const QString path = m_files.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        if (!image.save(path, "PNG"))
            return {};
        return path;
    }

    // Opening the editor loads data first, so the dialog appears some time after the call. This
    // runs the event loop until the top layer is an ItemEditorDialog and gives nullptr after five
    // seconds; another layer lying on top of the editor also counts as not shown.
    ItemEditorDialog* waitForEditor()
    {
        ItemEditorDialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (dialog = qobject_cast<ItemEditorDialog*>(m_stack->topModal())) != nullptr; }, 5000);
        return shown ? dialog : nullptr;
    }

    // A save's calls on a loaded machine; what was said and sent tells why when it never closes.
    void waitUntilClosed(ItemEditorDialog* dialog)
    {
        QVERIFY2(
            QTest::qWaitFor([dialog] { return dialog->isDone(); }, 10000),
            qPrintable(toastTexts().join(QLatin1Char('|')) + QLatin1Char(' ') + requests().join(QLatin1Char(' '))));
    }

private slots:
    // Every picture the tests pick is written below this temporary folder, so without it the whole
    // run stops here.
    void initTestCase() { QVERIFY(m_files.isValid()); }

    // Runs before each test and before each row of a data-driven one, so no working state, dialog
    // or toast is carried from one row to the next.
    void init()
    {
        QVERIFY(m_env.prepare());
        QVERIFY(m_backoffice.resetJournal());
        // The toast service is a singleton and outlives the PosState, so messages of the previous
        // test would otherwise turn up in toastsOf().
        clearToasts();
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(m_state->api());
        m_state->isLoading = false;
        // Set before any widget is built, because expected texts are looked up through ::tr or
        // written out in English.
        m_state->settings().setLanguage(QStringLiteral("en"));
        m_stack = std::make_unique<LayerStack>();
        m_stack->resize(1366, 768);
        m_host = new QWidget;
        // Dialogs are shown from this page, and waitForEditor() then finds them as the top layer
        // of the stack.
        m_stack->setPage(m_host);
        m_stack->show();
        // The chooser is static, so one set by an earlier test would still answer here. An empty
        // one brings back the built-in file dialog.
        ImageChoice::setChooser({});
    }

    // The stack goes before the state because its dialogs were given a reference to that state.
    // The check on the environment comes last, when nothing of the test is left running.
    void cleanup()
    {
        ImageChoice::setChooser({});
        m_stack.reset();
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // A new composite item with a size, a group of its own and two recipe rows: the item, then
    // its sizes, groups and recipe, then the menu reload, then the list's reload.
    void newCompositeItemSendsItsCallsInOrder()
    {
        ItemEditorState work = awaitTask(ItemEditorState::open(*m_state, lists(), std::nullopt));
        // The spaces around the name are there to be trimmed: the body must carry "Iced Mocha".
        work.name = QStringLiteral("  Iced Mocha  ");
        work.priceText = QStringLiteral("3");
        work.categoryId = 2;
        work.costPriceText = QStringLiteral("99"); // the recipe decides the cost
        // Switched on before setComposite(), which has to switch it off again. The body below is
        // expected to say false.
        work.trackStock = true;
        work.sku = QStringLiteral("MOC-1");
        work.setComposite(true);
        // The new row takes its price from the price text at this moment, so the size goes out at
        // 3.0. The price has to be set before the row is added.
        work.addVariantRow();
        work.addItemGroup();
        work.chosenIngredient = 24;
        work.setRecipeQuantityText(QStringLiteral("2"));
        // addIngredient() and validate() return the text of a refusal, so an empty optional means
        // the step was accepted.
        QVERIFY(!work.addIngredient());
        work.chosenIngredient = 25;
        work.setRecipeQuantityText(QStringLiteral("0.5"));
        QVERIFY(!work.addIngredient());
        QCOMPARE(work.recipe.size(), 2);
        const Product milk = *product(24);
        const Product beans = *product(25);
        const double total = 2 * ItemEditorState::unitCost(milk) + 0.5 * ItemEditorState::unitCost(beans);
        QCOMPARE(work.calculateBOMTotalCost(), total);
        QVERIFY(!work.validate());
        // Drops the loads made so far, so the journal starts with the save's first request.
        QVERIFY(m_backoffice.resetJournal());

        QStringList order;
        // Stands in for the item list's reload and makes a real request, so its place shows up in
        // the journal as well as in "order". The captures of a coroutine lambda live in the lambda
        // object and not in the coroutine, so it is a named local that outlives the awaited save.
        auto reload = [this, &order]() -> QCoro::Task<void> {
            order << QStringLiteral("reload");
            co_await m_state->api().fetchAllProducts();
        };
        const auto outcome = awaitTask(work.save(
            *m_state, [&order] { order << QStringLiteral("stored"); }, reload));
        QVERIFY2(outcome.saved, qPrintable(outcome.errorText));
        // "stored" has to come first: the callback reports the finished save, and the list is
        // fetched again only after it.
        QCOMPARE(order, QStringList({QStringLiteral("stored"), QStringLiteral("reload")}));

        // The id exists only once the item has been created, so the expected paths can be put
        // together only here.
        const int id = work.itemId();
        QVERIFY(id > 0);
        const QString item = QString::number(id);
        QStringList writes;
        // Keeps every request that is not a GET, and of the GETs just the two reloads. Other reads
        // during the save may come and go without breaking the order checked below.
        for (const QString& r : requests()) {
            if (!r.startsWith(QLatin1String("GET")) || r == QLatin1String("GET /api/products/menu")
                || r == QLatin1String("GET /api/products"))
                writes << r;
        }
        QCOMPARE(writes,
                 QStringList({QStringLiteral("POST /api/products"), QStringLiteral("POST /api/sizes/product/") + item,
                              QStringLiteral("POST /api/modifiers/product/") + item + QStringLiteral("?categoryId=2"),
                              QStringLiteral("POST /api/products/") + item + QStringLiteral("/bom"),
                              QStringLiteral("GET /api/products/menu"), QStringLiteral("GET /api/products")}));

        const Json body = bodyOf(QStringLiteral("POST /api/products"));
        QCOMPARE(keysOf(body), productKeys);
        QCOMPARE(text(body["name"]), QStringLiteral("Iced Mocha"));
        QCOMPARE(body["price"].get<double>(), 3.0);
        // A whole number must still leave as 3.0. Reading it as a double would accept a plain 3
        // too, so the JSON type is checked separately.
        QVERIFY(body["price"].is_number_float());
        // The typed 99 has lost against the sum of the recipe rows.
        QCOMPARE(body["costPrice"].get<double>(), total);
        QCOMPARE(body["categoryId"].get<int>(), 2);
        // Making the item composite turned tracking off, and without tracking the stock goes out
        // as 0.
        QCOMPARE(body["trackStock"].get<bool>(), false);
        QCOMPARE(body["stockQuantity"].get<int>(), 0);
        QCOMPARE(body["type"].get<int>(), 2);
        QCOMPARE(body["isCompositeItem"].get<bool>(), true);
        QCOMPARE(body["isMultiSize"].get<bool>(), true);
        // An item without a printer location sends null, not an empty string.
        QVERIFY(body["printerLocation"].is_null());

        const Json recipe = bodyOf(QStringLiteral("POST /api/products/") + item + QStringLiteral("/bom"));
        QCOMPARE(int(recipe.size()), 2);
        QCOMPARE(keysOf(recipe[0]), QStringList({"id", "parentProductId", "ingredientProductId", "quantity"}));
        QCOMPARE(recipe[0]["ingredientProductId"].get<int>(), 24);
        QCOMPARE(recipe[1]["quantity"].get<double>(), 0.5);
        QCOMPARE(recipe[0]["parentProductId"].get<int>(), 0); // made before the item had an id
        const Json sizes = bodyOf(QStringLiteral("POST /api/sizes/product/") + item);
        QCOMPARE(keysOf(sizes[0]), QStringList({"id", "productId", "name", "price"}));
        QCOMPARE(sizes[0]["price"].get<double>(), 3.0);
        const Json groups =
            bodyOf(QStringLiteral("POST /api/modifiers/product/") + item + QStringLiteral("?categoryId=2"));
        QCOMPARE(keysOf(groups[0]),
                 QStringList(
                     {"id", "productId", "name", "type", "scope", "targetCategoryIds", "targetProductIds", "options"}));
        // Like the recipe rows, the group was made before the item had an id, so its target is
        // still 0. The product it belongs to is given by the path.
        QCOMPARE(groups[0]["targetProductIds"], Json::array({0}));

        const Json stored = m_backoffice.data();
        bool found = false;
        for (const Json& p : stored["products"])
            if (p["id"].get<int>() == id)
                found = p["bomItems"].size() == 2;
        QVERIFY(found);
    }

    // An edit sends PUT with the id last; removing every size deletes them; a plain item sends
    // no recipe.
    void editedItemUpdatesAndDeletesItsSizes()
    {
        ItemEditorState work = awaitTask(ItemEditorState::open(*m_state, lists(), product(1)));
        QVERIFY(work.variantsLoaded);
        QCOMPARE(work.variants.size(), 3);
        // This copy keeps its three entries when the working list is cleared, and is used at the
        // end to put the sizes back.
        const QList<ProductSize> stored = work.variants;
        work.variants.clear();
        QVERIFY(m_backoffice.resetJournal());
        const auto outcome = awaitTask(work.save(*m_state));
        QVERIFY2(outcome.saved, qPrintable(outcome.errorText));
        const QStringList sent = requests();
        // Only the first three requests are fixed here. What follows them, such as reloads, is
        // left open.
        QCOMPARE(sent.mid(0, 3),
                 QStringList({QStringLiteral("PUT /api/products/1"), QStringLiteral("DELETE /api/sizes/product/1"),
                              QStringLiteral("POST /api/modifiers/product/1?categoryId=1")}));
        QVERIFY(!sent.join(QLatin1Char('|')).contains(QLatin1String("/bom")));
        const Json body = bodyOf(QStringLiteral("PUT /api/products/1"));
        QCOMPARE(keysOf(body), productKeys + QStringList{QStringLiteral("id")});
        QCOMPARE(body["isMultiSize"].get<bool>(), false);
        // The test never touches this field, so it shows that a stored value survives a load and a
        // save.
        QCOMPARE(text(body["printerLocation"]), QStringLiteral("Bar"));
        QVERIFY(awaitTask(m_state->api().saveSizesForProduct(1, stored))); // for the cases after this one
    }

    // A list that failed to load is neither saved nor deleted, and the editor says so.
    void failedListLoadLeavesTheStoredListAlone_data()
    {
        QTest::addColumn<QString>("path");
        // Tells which of the two lists fails to load. The other one loads normally and has to be
        // saved as usual.
        QTest::addColumn<bool>("sizes");
        QTest::newRow("sizes") << QStringLiteral("/api/sizes/product/1") << true;
        QTest::newRow("modifier groups") << QStringLiteral("/api/modifiers/product/1") << false;
    }

    void failedListLoadLeavesTheStoredListAlone()
    {
        QFETCH(QString, path);
        QFETCH(bool, sizes);
        // Taken before the dialog opens, to be compared with what is stored after the save.
        const Json storedSizes = m_backoffice.data()["sizes"];
        // The failure is tied to GET. A save that wrongly wrote to the same path would not be
        // stopped by it and would show in the journal and in the stored data.
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", path.toStdString()}, {"status", 500}, {"times", -1}}));
        ItemEditorDialog::showItemDialog(m_host, *m_state, context(), product(1));
        ItemEditorDialog* dialog = waitForEditor();
        QVERIFY(dialog);
        // The failure was needed for opening only. It is lifted before the save, so whatever the
        // save leaves out is its own decision.
        QVERIFY(m_backoffice.clearScripts());
        // Exactly one of the two flags is down in each row: for "sizes" variantsLoaded is false
        // and modifierGroupsLoaded true, for "modifier groups" the other way round.
        QCOMPARE(dialog->work().variantsLoaded, !sizes);
        QCOMPARE(dialog->work().modifierGroupsLoaded, sizes);
        QVERIFY(
            named<QWidget>(dialog, sizes ? QStringLiteral("variantsNotLoaded") : QStringLiteral("modifiersNotLoaded")));
        QCOMPARE(toastsOf(ToastType::warning),
                 QStringList{::tr(sizes ? QStringLiteral("item_variants_not_loaded")
                                        : QStringLiteral("item_modifiers_not_loaded"))});
        // Price stays required-free: the stored item says it has sizes.
        QVERIFY(!dialog->work().validate());
        QVERIFY(m_backoffice.resetJournal());
        tap(dialog, QStringLiteral("itemEditorSave"));
        waitUntilClosed(dialog);
        // Tried repeatedly, as the message may appear a moment after the dialog has closed.
        QTRY_COMPARE(toastsOf(ToastType::success), QStringList{::tr(QStringLiteral("item_updated_success"))});
        const QString sent = requests().join(QLatin1Char('|'));
        QVERIFY(sent.contains(QLatin1String("PUT /api/products/1")));
        // When the sizes did not load, neither a POST nor a DELETE may go out. In the other row
        // the sizes did load, so one of the two is required.
        QCOMPARE(sent.contains(QLatin1String("POST /api/sizes/product/1"))
                     || sent.contains(QLatin1String("DELETE /api/sizes/product/1")),
                 !sizes);
        QCOMPARE(sent.contains(QLatin1String("POST /api/modifiers/product/1")), sizes);
        if (sizes) {
            // The stored sizes are untouched, and the item still says it has sizes although the
            // editor never saw them. Sending false here would contradict the list that was kept.
            QCOMPARE(m_backoffice.data()["sizes"], storedSizes);
            QCOMPARE(bodyOf(QStringLiteral("PUT /api/products/1"))["isMultiSize"].get<bool>(), true);
        }
    }

    // A refused sizes call is an error, the dialog stays open with what was typed, and saving
    // again after the back office recovered updates the item made the first time.
    void failedSaveKeepsTheDialogOpen()
    {
        // The task is kept so that it can be awaited once the dialog is up. Typing starts only
        // after the opening has finished.
        auto opening = ItemEditorDialog::showItemDialog(m_host, *m_state, context());
        ItemEditorDialog* dialog = waitForEditor();
        QVERIFY(dialog);
        awaitTask(std::move(opening));
        QTest::keyClicks(named<QLineEdit>(dialog, QStringLiteral("itemName")), QStringLiteral("Palm Sugar Latte"));
        QTest::keyClicks(named<QLineEdit>(dialog, QStringLiteral("itemPrice")), QStringLiteral("2.75"));
        tapInView(dialog, QStringLiteral("variantAddRow"));
        const QString next = QString::number(m_backoffice.data()["nextIds"]["product"].get<int>());
        QCOMPARE(dialog->work().variants.size(), 1);
        const std::string sizesPath = (QStringLiteral("/api/sizes/product/") + next).toStdString();
        // Fails once only. The item itself is created, and just the sizes call after it is
        // refused.
        QVERIFY(m_backoffice.script({{"method", "POST"}, {"path", sizesPath}, {"status", 500}, {"times", 1}}));
        tap(dialog, QStringLiteral("itemEditorSave"));
        QTRY_COMPARE(toastsOf(ToastType::error), QStringList{::tr(QStringLiteral("item_sizes_save_failed"))});
        QVERIFY(toastsOf(ToastType::success).isEmpty());
        QVERIFY(!dialog->isDone());
        // A dialog still marked busy could not be saved a second time, which is the next step.
        QVERIFY(!dialog->isBusy());
        QCOMPARE(named<QLineEdit>(dialog, QStringLiteral("itemName"))->text(), QStringLiteral("Palm Sugar Latte"));

        // Toasts and journal are emptied here so that the checks at the end speak of the second
        // save alone.
        clearToasts();
        QVERIFY(m_backoffice.resetJournal());
        // A size list stored with 201 Created is stored.
        QVERIFY(m_backoffice.script(
            {{"method", "POST"}, {"path", sizesPath}, {"status", 201}, {"body", "[]"}, {"times", 1}}));
        tap(dialog, QStringLiteral("itemEditorSave"));
        waitUntilClosed(dialog);
        QTRY_COMPARE(toastsOf(ToastType::success), QStringList{::tr(QStringLiteral("item_created_success"))});
        QVERIFY(toastsOf(ToastType::error).isEmpty());
        // contains() on a list compares whole lines, so "POST /api/products" is not matched by
        // longer paths that begin the same way. The second save must update the item by its id and
        // not create another one.
        QVERIFY(requests().contains(QStringLiteral("PUT /api/products/") + next));
        QVERIFY(!requests().contains(QStringLiteral("POST /api/products")));
    }

    // A picture goes up as one part "file" under its own name and real type, without the branch
    // header, and its address becomes the form's.
    void pictureUploadSendsOneFilePart()
    {
        // The folder and the space are deliberate. Only "latte art.png" may go up as the file
        // name, and the address that comes back has an underscore in place of the space.
        const QString path = writePng(QStringLiteral("shots/latte art.png"));
        QVERIFY(!path.isEmpty());
        ImageChoice::setChooser([path](QWidget*, bool) -> QCoro::Task<QString> { co_return path; });
        // A branch is set so that the missing header further down says something about the upload;
        // with no branch chosen its absence would prove nothing.
        m_state->api().setBranchId(QStringLiteral("2"));
        ImageChoice choice(*m_state, m_host);
        QSignalSpy uploading(&choice, &ImageChoice::uploadingChanged);
        awaitTask(choice.pickAndUpload());
        QVERIFY2(choice.imageUrl().startsWith(QLatin1String("/images/"))
                     && choice.imageUrl().endsWith(QLatin1String("-latte_art.png")),
                 qPrintable(choice.imageUrl()));
        // One signal when the upload starts and one when it ends.
        QCOMPARE(uploading.size(), 2);
        QVERIFY(!choice.isUploading());

        const Json journal = apiRequests(m_backoffice.settledJournal());
        // Picture loads are left out by apiRequests(), so showing the new picture does not disturb
        // this count.
        QCOMPARE(int(journal.size()), 1);
        const Json& upload = journal[0];
        QCOMPARE(text(upload["path"]), QStringLiteral("/api/images/upload"));
        QVERIFY(!upload["headers"].contains("x-branch-id"));
        const QString body = text(upload["body"]);
        // Each part of a multipart body has one such line, so a count of one means there are no
        // extra form fields.
        QCOMPARE(body.count(QStringLiteral("Content-Disposition")), 1);
        QVERIFY(
            body.contains(QLatin1String("Content-Disposition: form-data; name=\"file\"; filename=\"latte art.png\"")));
        QVERIFY(body.contains(QLatin1String("Content-Type: image/png")));
    }

    // What the back office answers decides the form's address: an answer without one empties it,
    // a refusal keeps the old one and says why.
    void uploadReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("refused");
        QTest::newRow("no address") << 200 << "{}"
                                    << "" << false;
        // The address is accepted under "Url" as well, and 201 counts as success just like 200.
        QTest::newRow("created, capital key") << 201 << R"({"Url":"/images/new.png"})"
                                              << "/images/new.png" << false;
        QTest::newRow("refused") << 413 << R"({"message":"too big"})"
                                 << "/images/old.png" << true;
    }

    void uploadReplies()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, address);
        QFETCH(bool, refused);
        const QString path = writePng(QStringLiteral("reply.png"));
        ImageChoice::setChooser([path](QWidget*, bool) -> QCoro::Task<QString> { co_return path; });
        QVERIFY(m_backoffice.script({{"method", "POST"},
                                     {"path", "/api/images/upload"},
                                     {"status", status},
                                     {"body", body.toStdString()},
                                     {"contentType", "application/json"}}));
        ImageChoice choice(*m_state, m_host);
        // Starts from a known old address, so that keeping it, replacing it and emptying it can be
        // told apart.
        choice.setImageUrl(QStringLiteral("/images/old.png"));
        awaitTask(choice.pickAndUpload());
        QCOMPARE(choice.imageUrl(), address);
        QVERIFY(!choice.isUploading());
        const QStringList errors = toastsOf(ToastType::error);
        QCOMPARE(errors.size(), refused ? 1 : 0);
        // The toast joins the back office's own message, "too big", with the HTTP status, so the
        // user sees the reason for the refusal.
        if (refused)
            QCOMPARE(errors.first(),
                     QStringLiteral("Failed to upload image: Exception: Failed to upload image: too big (HTTP 413)"));
    }

    // Without a replacement the chooser is Qt's own file dialog as a layer of the window (no
    // other window, no other process); the file picked there is uploaded.
    void defaultChooserIsAFileDialogInTheWindow()
    {
        const QString path = writePng(QStringLiteral("picked/cup.png"));
        QVERIFY(!path.isEmpty());
        auto* choice = new ImageChoice(*m_state, m_host);
        choice->show();
        // Not awaited yet: the task waits for a file to be picked, and the test itself has to pick
        // it in the dialog. Awaiting it here would never come to an end.
        auto run = choice->pickAndUpload();
        QTRY_VERIFY(m_stack->topModal() && m_stack->topModal()->objectName() == QLatin1String("imageFileDialog"));
        auto* files = named<QFileDialog>(m_stack->topModal(), QStringLiteral("imageFiles"));
        QVERIFY(files);
        QVERIFY(!files->isWindow());
        QVERIFY(files->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(files->nameFilters().first(), QStringLiteral("Image Files (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
        // It only reads: its menu cannot delete, rename or create, nor show hidden files.
        QVERIFY(files->testOption(QFileDialog::ReadOnly));
        QVERIFY(!(files->filter() & QDir::Hidden));
        // These are object names inside Qt's own file dialog. If a Qt release renames one,
        // findChild() returns null and the check fails instead of passing without having looked.
        for (const char* name : {"qt_delete_action", "qt_rename_action", "qt_show_hidden_action"}) {
            auto* action = files->findChild<QAction*>(QLatin1String(name));
            QVERIFY2(action && !action->isEnabled(), name);
        }
        // The menu's New Folder follows this button.
        auto* newFolder = files->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
        QVERIFY(newFolder);
        QTRY_VERIFY(!newFolder->isEnabled());
        // It starts in the pictures folder, else at home; never in the program's folder.
        QString start = QDir::homePath();
        // Works out the expected folder independently: the first pictures location that really
        // exists as a folder, or home when there is none.
        for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::PicturesLocation)) {
            if (QFileInfo(folder).isDir()) {
                start = folder;
                break;
            }
        }
        QCOMPARE(files->directory().absolutePath(), QDir(start).absolutePath());
        // Moves to the folder of the prepared picture so that the file can be selected there.
        files->setDirectory(QFileInfo(path).absolutePath());
        saveScreenshot(m_stack.get(), QStringLiteral("image_file_dialog"));
        files->selectFile(path);
        // accept() is a protected slot of QFileDialog, so it is reached by name through the
        // meta-object.
        QVERIFY(QMetaObject::invokeMethod(files, "accept")); // the Open button
        awaitTask(std::move(run));
        QVERIFY2(choice->imageUrl().endsWith(QLatin1String("-cup.png")), qPrintable(choice->imageUrl()));
        QVERIFY(toastsOf(ToastType::error).isEmpty());
    }

    // Refused before anything is sent: too large, not a picture; silent for no file and cancel.
    void pictureRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("notice");
        QTest::newRow("too large") << "large" << ::tr(QStringLiteral("image_too_large"));
        QTest::newRow("not a picture") << "text" << ::tr(QStringLiteral("image_not_readable"));
        // An empty notice means that no error toast may appear at all.
        QTest::newRow("no such file") << "missing" << QString();
        QTest::newRow("cancelled") << "cancel" << QString();
    }

    void pictureRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, notice);
        // Stays empty for "cancel": an empty path is how a chooser says that nothing was picked.
        QString path;
        if (kind == QLatin1String("large")) {
            path = m_files.filePath(QStringLiteral("large.png"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The large file begins with a real PNG, followed by as many zero bytes as the limit
            // allows. It is over the limit by the length of that small picture, and its size is
            // what it must be refused for.
            QFile png(writePng(QStringLiteral("small.png")));
            QVERIFY(png.open(QIODevice::ReadOnly));
            file.write(png.readAll());
            file.write(QByteArray(CataloguePicture::maxBytes, '\0'));
        } else if (kind == QLatin1String("text")) {
            path = m_files.filePath(QStringLiteral("notes.png"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The name ends in .png but the content is text, so a check of the extension alone
            // would let it through.
            file.write("not a picture at all");
        } else if (kind == QLatin1String("missing")) {
            path = m_files.filePath(QStringLiteral("gone.png"));
        }
        ImageChoice::setChooser([path](QWidget*, bool) -> QCoro::Task<QString> { co_return path; });
        ImageChoice choice(*m_state, m_host);
        choice.setImageUrl(QStringLiteral("/images/old.png"));
        awaitTask(choice.pickAndUpload());
        // None of the four cases may cost the form the address it had.
        QCOMPARE(choice.imageUrl(), QStringLiteral("/images/old.png"));
        QCOMPARE(toastsOf(ToastType::error), notice.isEmpty() ? QStringList() : QStringList{notice});
        QCOMPARE(int(apiRequests(m_backoffice.settledJournal()).size()), 0);
    }

    void bulkText_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("added");
        // Commas and line breaks both separate names, blanks around them are trimmed, and empty
        // pieces vanish. The last "small" repeats "Small" in other letters, so the first spelling
        // stays and three names are left.
        QTest::newRow("lines, commas and a repeat")
            << QStringList() << QStringLiteral(" Small , medium\n\n Large, small ")
            << QStringList{"Small", "medium", "Large"};
        QTest::newRow("blanks only") << QStringList() << QStringLiteral("  \n , \n ") << QStringList();
        QTest::newRow("listed already, in other letters")
            << QStringList{"LARGE"} << QStringLiteral("large,Regular") << QStringList{"Regular"};
        QTest::newRow("windows line breaks")
            << QStringList() << QStringLiteral("Hot\r\nIced") << QStringList{"Hot", "Iced"};
    }

    void bulkText()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, text);
        QFETCH(QStringList, added);
        ItemEditorState work(offlineLists());
        // New sizes start with the item's current price, so it is set before any row is added.
        work.priceText = QStringLiteral("2.5");
        for (const QString& name : existing) {
            work.addVariantRow();
            work.variants.last().name = name;
        }
        work.addBulkVariants(ItemEditorState::parseBulkVariantNames(text));
        QStringList names;
        // Starts after the rows that were there before, so only the added ones are collected and
        // checked.
        for (qsizetype i = existing.size(); i < work.variants.size(); ++i) {
            const ProductSize& v = work.variants.at(i);
            names << v.name;
            // The id ends in the row's index in the whole list. With "LARGE" listed already,
            // "Regular" is the second row and its id ends in "_1".
            QVERIFY(v.id.endsWith(QLatin1Char('_') + QString::number(i)));
            QCOMPARE(v.price, 2.5);
            // The item is new and has no id yet.
            QCOMPARE(v.productId, 0);
        }
        QCOMPARE(names, added);
    }

    void recipeCost_data()
    {
        QTest::addColumn<int>("ingredient");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("name");
        // Milk has no cost, so its price counts: 2 x 2.5 = 5.0. Beans costs 1.2, so two of them
        // make 2.4 and the price of 9 plays no part. "abc" counts as a quantity of one, which
        // gives 1.2. Item 99 is in no list and adds nothing.
        QTest::newRow("no cost: the price counts") << 24 << "2" << 5.0 << "Milk";
        QTest::newRow("cost price counts") << 25 << "2" << 2.4 << "Beans";
        QTest::newRow("letters count as one") << 25 << "abc" << 1.2 << "Beans";
        QTest::newRow("missing ingredient") << 99 << "3" << 0.0 << "Unknown";
    }

    void recipeCost()
    {
        QFETCH(int, ingredient);
        QFETCH(QString, quantity);
        QFETCH(double, total);
        QFETCH(QString, name);
        ItemEditorState work(offlineLists());
        work.setComposite(true);
        work.chosenIngredient = ingredient;
        work.setRecipeQuantityText(quantity);
        QVERIFY(!work.addIngredient());
        // qFuzzyCompare() compares relative to the size of the numbers and is of no use against 0,
        // which the missing ingredient expects. Adding 1 to both sides keeps that row comparable.
        QVERIFY(qFuzzyCompare(1 + work.calculateBOMTotalCost(), 1 + total));
        // The cost field follows the recipe with two decimals, so 2.4 shows as "2.40".
        QCOMPARE(work.costPriceText, QString::number(total, 'f', 2));
        QCOMPARE(work.ingredientOf(work.recipe.first()).name, name);
        QCOMPARE(work.productBody()["costPrice"].get<double>(), work.calculateBOMTotalCost());
        // Taking the last row away resets the cost to zero instead of leaving the former sum in
        // the field.
        work.removeRecipeRow(0);
        QCOMPARE(work.costPriceText, QStringLiteral("0.00"));
    }

    void recipeRefusalsAndCandidates()
    {
        ItemEditorState work(offlineLists());
        // Nothing has been chosen yet, and this is reported before the quantity is looked at.
        QCOMPARE(work.addIngredient(), std::optional<QString>(::tr(QStringLiteral("select_ingredient"))));
        work.chosenIngredient = 24;
        // Zero and negative numbers are refused, whereas text that is no number counts as one, as
        // the recipe cost rows show.
        for (const QString& quantity : {QStringLiteral("0"), QStringLiteral("-1")}) {
            work.setRecipeQuantityText(quantity);
            QCOMPARE(work.addIngredient(), std::optional<QString>(QStringLiteral("Invalid quantity")));
        }
        QVERIFY(work.recipe.isEmpty());
        QStringList candidates;
        for (const Product& p : work.ingredientCandidates())
            candidates << p.name;
        QCOMPARE(candidates, QStringList({"Milk", "Beans"})); // not untracked, "MOD-" or "└" items
    }

    void validation_data()
    {
        // A list of words separated by spaces, each switching on one change to a form that is
        // otherwise complete. "own barcode" is therefore two changes: edit the latte, and type its
        // barcode.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("complete") << ""
                                  << "";
        QTest::newRow("no name") << "name"
                                 << "fill_required_fields";
        QTest::newRow("no category") << "category"
                                     << "fill_required_fields";
        QTest::newRow("no price") << "price"
                                  << "fill_required_fields";
        QTest::newRow("no price, inactive") << "price inactive"
                                            << "";
        QTest::newRow("no price, with sizes") << "price sizes"
                                              << "";
        QTest::newRow("price in letters") << "letters"
                                          << "";
        QTest::newRow("stock without SKU") << "track"
                                           << "sku_required_track_stock";
        QTest::newRow("barcode of another item") << "barcode"
                                                 << "barcode_already_exists";
        QTest::newRow("own barcode") << "own barcode"
                                     << "";
    }

    void validation()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        const QStringList changes = change.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        std::optional<Product> edited;
        if (changes.contains(QLatin1String("own"))) {
            // Edits the very item that holds the barcode, which must not count as a duplicate of
            // itself.
            edited = offlineLists().products.first();
            edited->price = 2;
        }
        ItemEditorState work(offlineLists(), edited);
        work.name = QStringLiteral("Cold Brew");
        // No category is set here, yet the "complete" row passes: a new item starts with one, and
        // the "category" change has to remove it.
        work.priceText = QStringLiteral("2.0");
        if (changes.contains(QLatin1String("name")))
            work.name = QStringLiteral("   ");
        if (changes.contains(QLatin1String("category")))
            work.categoryId.reset();
        if (changes.contains(QLatin1String("price")))
            work.priceText = QStringLiteral(" ");
        if (changes.contains(QLatin1String("inactive")))
            work.active = false;
        if (changes.contains(QLatin1String("sizes")))
            work.addVariantRow();
        if (changes.contains(QLatin1String("letters")))
            work.priceText = QStringLiteral("abc");
        if (changes.contains(QLatin1String("track")))
            work.trackStock = true;
        // Differs from the stored "ABC-123" in its letters only, so the comparison has to ignore
        // case.
        if (changes.contains(QLatin1String("barcode")))
            work.barcode = QStringLiteral("abc-123");
        const std::optional<QString> answer = work.validate();
        QCOMPARE(answer.value_or(QString()), refusal.isEmpty() ? QString() : ::tr(refusal));
        // Letters in the price pass the check and go out as 0.0. Only a blank price counts as
        // missing.
        if (!answer && changes.contains(QLatin1String("letters")))
            QCOMPARE(work.productBody()["price"].get<double>(), 0.0);
    }

    // The body follows the switches: no stock without tracking, type 0 for a plain item even when
    // stored as 1, the first category for an item stored without one.
    void productBodyFollowsTheForm()
    {
        Product stored = offlineLists().products.first();
        stored.type = ProductType::unitConverted;
        // Category 0 means none, so the editor falls back to the first of the list, Coffee with id
        // 1.
        stored.categoryId = 0;
        stored.stockQuantity = 40;
        stored.price = 3;
        ItemEditorState work(offlineLists(), stored);
        QCOMPARE(work.categoryId, std::optional<int>(1));
        QCOMPARE(work.priceText, QStringLiteral("3.0"));
        work.trackStock = false;
        Json body = work.productBody();
        QCOMPARE(body["type"].get<int>(), 0);
        QCOMPARE(body["stockQuantity"].get<int>(), 0);
        QCOMPARE(body["id"].get<int>(), 1);
        // Compares the written JSON, since a double read back from 3 and from 3.0 would look the
        // same.
        QCOMPARE(QString::fromStdString(body["price"].dump()), QStringLiteral("3.0"));
        work.trackStock = true;
        // Switching tracking off only hides the stock from the body. The stored 40 is still there
        // once tracking is on again.
        QCOMPARE(work.productBody()["stockQuantity"].get<int>(), 40);
        work.setComposite(true);
        QVERIFY(!work.trackStock);
        // Choosing the deduction unit sets the sale unit along with it.
        work.setDeductionUnit(QStringLiteral("kg"));
        QCOMPARE(work.saleUnit, QStringLiteral("kg"));
        // The unit passed in, here "tray", is among the choices as the last one, so an item that
        // has it can show it.
        QCOMPARE(ItemEditorState::unitChoices(QStringLiteral("tray")).last(), QStringLiteral("tray"));
    }

    // Chips attach a copy of a shared group and clear every group of that name; groups of their
    // own scope, or matching no shared group, get an editor.
    void modifierGroups()
    {
        ItemEditorState::Lists l = offlineLists();
        ProductModifierGroup sugar;
        sugar.id = QStringLiteral("7");
        sugar.name = QStringLiteral("Sugar");
        sugar.scope = ModifierGroupScope::global;
        ProductModifierOption half;
        half.id = QStringLiteral("70");
        half.name = QStringLiteral("Half");
        // Set on the shared option so that its absence in the attached copy means it was cleared.
        half.modifierProductId = 5;
        sugar.options = {half};
        l.sharedGroups = {sugar};
        ItemEditorState work(l);
        work.attachSharedGroup(sugar);
        // Attaching the same group again must not add a second copy.
        work.attachSharedGroup(sugar);
        QCOMPARE(work.modifierGroups.size(), 1);
        QVERIFY(!work.modifierGroups.first().options.first().modifierProductId);
        QVERIFY(work.itemSpecificGroupIndexes().isEmpty());
        work.addItemGroup();
        // Takes the name of the shared group on purpose. The group keeps its own scope, so it
        // still counts as the item's own and gets an editor.
        work.setGroupName(1, QStringLiteral("Sugar"));
        ProductModifierGroup category;
        category.name = QStringLiteral("Toppings");
        category.scope = ModifierGroupScope::category;
        work.modifierGroups << category;
        // Index 0 is the attached copy of the shared group and is left out. Index 1 is the item's
        // own group, and index 2 matches no shared group.
        QCOMPARE(work.itemSpecificGroupIndexes(), QList<int>({1, 2}));
        // The arguments are the group and then the option. A new group already has a first option
        // row, so option 0 can be filled in directly.
        work.setOptionPrice(1, 0, QStringLiteral("0.5"));
        work.setOptionName(1, 0, QStringLiteral("Extra"));
        QCOMPARE(work.modifierGroups.at(1).options.first().price, 0.5);
        QCOMPARE(work.modifierGroups.at(1).options.first().name, QStringLiteral("Extra"));
        QCOMPARE(
            ItemEditorState::shownGroupType(StoredWord<ModifierGroupType>::fromStored(QStringLiteral("instructional"))),
            ModifierGroupType::instructional);
        // Goes by name alone, so both the attached copy and the item's own "Sugar" are removed and
        // only "Toppings" remains.
        work.detachGroupsNamed(QStringLiteral("Sugar"));
        QCOMPARE(work.modifierGroups.size(), 1);
        QCOMPARE(work.modifierGroups.first().name, QStringLiteral("Toppings"));
    }

    // Typing in the dialog reaches the state without rebuilding; switches rebuild their section.
    void dialogEditsTheWorkingState()
    {
        auto opening = ItemEditorDialog::showItemDialog(m_host, *m_state, context(), product(1));
        ItemEditorDialog* dialog = waitForEditor();
        QVERIFY(dialog);
        QVERIFY(!named<QWidget>(dialog, QStringLiteral("itemPriceRow"))->isVisible()); // it has sizes
        QVERIFY(named<QWidget>(dialog, QStringLiteral("itemVariantsNotice"))->isVisible());
        QLineEdit* price = named<QLineEdit>(dialog, QStringLiteral("variantPrice0"));
        // The old price is selected so that typing replaces it. The name below is not selected, so
        // " Cup" is added to "Small".
        price->selectAll();
        QTest::keyClicks(price, QStringLiteral("4.5"));
        QLineEdit* name = named<QLineEdit>(dialog, QStringLiteral("variantName0"));
        QTest::keyClicks(name, QStringLiteral(" Cup"));
        QCOMPARE(dialog->work().variants.first().price, 4.5);
        QCOMPARE(dialog->work().variants.first().name, QStringLiteral("Small Cup"));
        // The same widget is still in place. A rebuild on each key would take the cursor away from
        // whoever is typing.
        QCOMPARE(named<QLineEdit>(dialog, QStringLiteral("variantPrice0")), price); // not rebuilt
        tapInView(dialog, QStringLiteral("itemComposite"));
        // Retried because the section is rebuilt after the tap. The stock switch has to disappear
        // too, as a composite item does not track stock itself.
        QTRY_VERIFY(named<QWidget>(dialog, QStringLiteral("recipeEditor")));
        QTRY_VERIFY(!named<QWidget>(dialog, QStringLiteral("itemTrackStock")));
        tap(dialog, QStringLiteral("itemEditorCancel"));
        QVERIFY(dialog->isDone());
    }

    // The buttons and the title end where the sections end, as far from the border as they start.
    void dialogKeepsToItsContent_data() { addTillWindowRows(); }
    void dialogKeepsToItsContent()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        m_stack->resize(size);
        auto opening = ItemEditorDialog::showItemDialog(m_host, *m_state, context(), product(1));
        ItemEditorDialog* dialog = waitForEditor();
        QVERIFY(dialog);
        QTest::qWait(50); // posted layout passes, as on screen
        const QRect main = placeIn(dialog, QStringLiteral("itemMainSection"));
        QCOMPARE(placeIn(dialog, QStringLiteral("itemEditorSave")).right(), main.right());
        // QRect::right() is the last pixel inside, hence the -1. In a dialog 600 wide with a
        // section from 24 to 575, 600 - 1 - 575 leaves 24, the same as on the left.
        QCOMPARE(dialog->width() - 1 - main.right(), main.left());
        // The close button may end a little earlier than the sections but must not stick out
        // beyond them.
        QVERIFY(placeIn(dialog, QStringLiteral("itemEditorClose")).right() <= main.right());
        tap(dialog, QStringLiteral("itemEditorCancel"));
        QVERIFY(dialog->isDone());
    }

    void look_data() { addLookRowsAt({QSize(1366, 768), QSize(1024, 768)}); }
    // Makes pictures for people to look at and is skipped unless the environment names a folder
    // for them.
    void look()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("KIRRALO_SCREENSHOTS names no folder");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const LookRow row(language, dark, size);
        m_state->settings().isDarkMode = dark;
        m_stack->resize(size);
        const std::optional<Product> latte = product(1);
        for (const bool editing : {false, true}) {
            awaitTask(ItemEditorDialog::showItemDialog(m_host, *m_state, context(), editing ? latte : std::nullopt));
            ItemEditorDialog* dialog = waitForEditor();
            QVERIFY(dialog);
            if (editing) {
                dialog->work().addItemGroup();
                tapInView(dialog, QStringLiteral("itemComposite"));
                // Set directly in the working state instead of through the picker. The tap on the
                // add button then makes a recipe row from it.
                dialog->work().chosenIngredient = 25;
                tapInView(dialog, QStringLiteral("recipeAdd"));
            } else {
                tapInView(dialog, QStringLiteral("itemTrackStock"));
            }
            const QString name = (editing ? QStringLiteral("item_edit_") : QStringLiteral("item_new_")) + row.tag;
            auto* scroll = named<QScrollArea>(dialog, QStringLiteral("itemEditorScroll"));
            QVERIFY(scroll);
            // The taps above have scrolled the body, so it goes back to the top for the first
            // picture.
            scroll->verticalScrollBar()->setValue(0);
            saveScreenshot(m_stack.get(), name + QStringLiteral("_1_main"));
            for (const QString& section :
                 {QStringLiteral("itemInventorySection"), QStringLiteral("itemVariantsSection"),
                  QStringLiteral("itemModifiersSection")}) {
                QWidget* box = named<QWidget>(dialog, section);
                QVERIFY(box);
                // Puts the section's upper edge at the top of the view. The scroll bar stops at
                // its maximum, so the last section may appear lower.
                scroll->verticalScrollBar()->setValue(box->y());
                saveScreenshot(m_stack.get(), name + QStringLiteral("_") + section);
            }
            // The dialog for adding several sizes is pictured once for each wide row, from the new
            // item only.
            if (!editing && size.width() == 1366) {
                tapInView(dialog, QStringLiteral("variantAddBulk"));
                QTRY_VERIFY(m_stack->topModal() != dialog);
                saveScreenshot(m_stack.get(), QStringLiteral("item_bulk_") + row.tag);
                // Closes the layer on top, and the wait after it makes sure the editor is the top
                // layer again before it is closed in turn.
                m_stack->topModal()->done();
                QTRY_COMPARE(m_stack->topModal(), dialog);
            }
            dialog->done();
            // The next round calls waitForEditor(), which would take this dialog for the new one
            // if it were still on the stack.
            QTRY_VERIFY(m_stack->topModal() == nullptr);
        }
    }
};

// The class has Q_OBJECT in a source file, so its generated moc code is included at the very end,
// where the class is already complete.
KIRRALO_TEST_MAIN(TestItemEditor)
} // namespace test_item_editor
#include "test_item_editor.moc"
