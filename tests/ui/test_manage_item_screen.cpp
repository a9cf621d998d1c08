#include "backoffice_fixture.h"
#include "integration_fixture.h"
#include "look_cases.h"
#include "models/product_size.h"
#include "screens/admin/manage_item_screen.h"
#include "screens/admin/shared_group_dialog.h"
#include "screens/common/drawer_menu.h"
#include "services/api_service.h"
#include "state/catalogue/catalogue_admin_items.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "ui/kit/choice_box.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace test_manage_item_screen {

// The item administration against the stand-in back office: what it lists and hides, search,
// deleting, and the shared modifier group dialog with what it sends and what a refusal leaves.
namespace {
using Json = nlohmann::ordered_json;

// Gives an empty string for null, numbers and other non-string values, where get<std::string>()
// would throw a type error and end the case.
QString text(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// One till with its own settings folder, state and window. Members are built in the order they are
// declared and destroyed in reverse: state needs the path of folder, and the widgets in stack are
// gone before the state they work on, which in turn goes before its folder.
struct Shown {
    // The defaults matter to the cases: the texts they compare are English, and the window size
    // decides what has to scroll.
    explicit Shown(BackofficeFixture& backoffice, QSize size = {1366, 768},
                   const QString& language = QStringLiteral("en"))
        : state(PosState::Options::quiet(folder.path()))
    {
        state.isLoading = false;
        // Must come before a screen is opened, because the screen starts loading through this api
        // as soon as it opens.
        backoffice.aim(state.api());
        state.settings().setLanguage(language);
        stack.resize(size);
        page = new QWidget;
        stack.setPage(page);
        stack.show();
        // Lets the show and layout events run, so that widgets have their real size before the
        // first tap.
        QCoreApplication::processEvents();
    }
    // Opens the screen and waits for its first load.
    ManageItemScreen* open()
    {
        // The screen is picked up as the top modal afterwards. If something else is on top, the
        // cast gives null and open() returns null, just as it does after a timeout, so callers
        // check the result before using it.
        ManageItemScreen::open(page, state);
        QCoreApplication::processEvents();
        screen = qobject_cast<ManageItemScreen*>(stack.topModal());
        // A screen still loading after ten seconds fails the case that opened it.
        if (screen && !QTest::qWaitFor([this] { return !screen->isBusy(); }, 10000))
            return nullptr;
        // A load that was refused ends up here too, since it also ends the busy state; failedLoad
        // relies on getting the screen back.
        return screen;
    }
    // Looked up anew at each call, so inside a QTRY macro it follows dialogs as they open and
    // close.
    QWidget* top() const { return stack.topModal(); }
    QTemporaryDir folder;
    PosState state;
    LayerStack stack;
    QWidget* page = nullptr;
    // A QPointer, which turns null when the screen is deleted, for example after it has been
    // closed.
    QPointer<ManageItemScreen> screen;
};

// Scrolls a button of a list or dialog body into view and presses it. The body's kinetic
// scroller holds a press back to tell a tap from a drag, so a synthetic click can land late or
// not at all; the button is clicked as a tap that the scroller let through.
void tapShown(QWidget* root, const QString& name)
{
    // The checks in this helper return from the helper alone. A failure is recorded against the
    // running case, but the case itself goes on with its next line.
    auto* button = named<QAbstractButton>(root, name);
    QVERIFY2(button, qPrintable(name));
    // Goes through every ancestor, so with nested scroll areas each one is moved until the button
    // is in view.
    for (QWidget* up = button->parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up))
            scroll->ensureWidgetVisible(button);
    // Scrolling and redrawing post events; they have to be handled before the state of the button
    // is read.
    QCoreApplication::processEvents();
    QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name));
    button->click();
}

// Replaces the content of a field key by key, so that the field sees real typing. An empty text
// sends no key at all: the old content then stays, merely selected, so this cannot be used to
// clear a field.
void type(QWidget* root, const QString& name, const QString& typed)
{
    auto* field = named<QLineEdit>(root, name);
    QVERIFY2(field, qPrintable(name));
    field->selectAll();
    QTest::keyClicks(field, typed);
}
} // namespace

class TestManageItemScreen : public QObject {
    Q_OBJECT
    IntegrationFixture m_env;
    // Bound to a part of m_env and therefore declared after it.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    // Counted up before use and not reset between cases, so names and group ids made from it stay
    // distinct for the whole run.
    int m_serial = 0;

    // A product on the stand-in; its name is made unique so that cases never see each other's.
    Product addProduct(const QString& name, const QString& sku, Json extra = Json::object())
    {
        // Defaults that extra may override: an existing key is replaced and a new one is added.
        // With {"categoryId", 987654} in extra, the 1 given here is gone. The name is sent as
        // given, so callers that need a distinct one pass it through unique().
        Json body{{"name", name.toStdString()}, {"sku", sku.toStdString()}, {"price", 2.5}, {"categoryId", 1}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body[it.key()] = it.value();
        return awaitTask(m_backoffice.api().createProduct(body));
    }
    // Appends the next number, so "Plain Tea" becomes "Plain Tea #1" in the first call and the
    // next name gets #2.
    QString unique(const QString& name) { return name + QStringLiteral(" #%1").arg(++m_serial); }

    // Requests since the journal was reset, as "METHOD path[?query]".
    QStringList requests()
    {
        // Keeps the order of the journal, which the cases rely on when they check the first, the
        // last or the last four entries.
        QStringList out;
        for (const Json& entry : m_backoffice.settledJournal()) {
            if (!text(entry["path"]).startsWith(QLatin1String("/api/")))
                continue; // pictures
            QString line = text(entry["method"]) + QLatin1Char(' ') + text(entry["path"]);
            // The question mark is added just when there is a query, so a plain path can be
            // compared without a trailing sign.
            if (!text(entry["query"]).isEmpty())
                line += QLatin1Char('?') + text(entry["query"]);
            out << line;
        }
        return out;
    }
    // Runs through the whole journal without stopping, so the latest match wins after a repeated
    // request. The path is compared without its query, which the journal keeps apart. With no
    // match the result is a JSON null.
    Json lastBodyOf(const QString& method, const QString& path)
    {
        Json found;
        for (const Json& entry : m_backoffice.settledJournal())
            if (text(entry["method"]) == method && text(entry["path"]) == path)
                found = Json::parse(entry["body"].get<std::string>());
        return found;
    }
    // The row is what numbers the widgets of a group, such as groupEdit0 and groupDelete0. It is
    // valid until the groups are loaded again; -1 means the group is not on the screen.
    static int rowOf(const ManageItemScreen* screen, const QString& groupId)
    {
        for (int i = 0; i < screen->sharedGroups().size(); ++i)
            if (screen->sharedGroups()[i].id == groupId)
                return i;
        return -1;
    }
    // The value expected as defaultCategoryId for a global group; 0 when there is no category, as
    // in the "global, none loaded" row. It sends a request of its own, so a case that checks the
    // end of the journal calls requests() first.
    int firstCategoryId()
    {
        const QList<Category> categories = awaitTask(m_backoffice.api().fetchCategories());
        return categories.isEmpty() ? 0 : categories.first().id;
    }

private slots:
    // Runs once before the first case.
    void initTestCase()
    {
        // Cases compare the complete list of toasts, so a toast should not linger while it leaves.
        ToastService::instance()->setLeaveDurationForTesting(0);
        // The expected texts use a decimal point, as in $2.50, which must not depend on the
        // language of the machine.
        QLocale::setDefault(QLocale(QLocale::English));
    }
    // Runs before every case and every data row. Toasts of the previous one are removed first,
    // because the comparisons expect an exact list.
    void init()
    {
        clearToasts();
        QVERIFY(m_env.prepare());
    }
    // QTest calls this after a failed case as well, so the check is made for each case and row.
    void cleanup() { m_env.verifyNothingReopened(); }

    // The drawer row asks for the item right, a supervisor standing in.
    void drawerRow()
    {
        // The entry has to be registered before it can be looked up; the optional is checked next,
        // as the lines after it dereference it.
        ManageItemScreen::registerDrawerEntry();
        const std::optional<DrawerEntry> entry = DrawerMenu::entry(QStringLiteral("drawerManageItems"));
        QVERIFY(entry);
        QCOMPARE(entry->rank, int(DrawerMenu::items));
        QCOMPARE(entry->textKey, QStringLiteral("manage_items"));
        QCOMPARE(entry->permission, QStringLiteral("manage_items"));
    }

    // Modifier lines stored as products never show, neither in the list nor as group targets,
    // whatever the search.
    void modifierLinesAreNotListed()
    {
        // One ordinary product and the three forms of a modifier line: a SKU starting with "mod-",
        // the same in capitals, and an ordinary SKU whose name starts with two blanks and the "└"
        // sign. Every name holds "Plain", so the query "plain" would find all four if the lines
        // were not filtered out.
        const Product plain = addProduct(unique(QStringLiteral("Plain Tea")), QStringLiteral("PT-1"));
        const Product lowerMod = addProduct(unique(QStringLiteral("Plain Sugar")), QStringLiteral("mod-sugar"));
        const Product upperMod = addProduct(unique(QStringLiteral("Plain Ice")), QStringLiteral("MOD-ICE"));
        // The sign has to stay at the front, so the number is made from an empty name and added at
        // the end.
        const Product marked = addProduct(QStringLiteral("  └ Plain Foam ") + unique(QString()), QStringLiteral("F-1"));
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        // The empty query comes first, while the field is still empty, because typing an empty
        // text leaves a field as it is. "mod-" would match two of the hidden SKUs directly.
        for (const QString& query : {QString(), QStringLiteral("plain"), QStringLiteral("mod-")}) {
            type(screen, QStringLiteral("manageItemSearch"), query);
            const QList<int> listed = screen->listedItemIds();
            // The ordinary product must be listed for the empty query and for "plain", which shows
            // that the list is filled and the checks below do not pass on an empty one.
            QCOMPARE(listed.contains(plain.id), !query.startsWith(QLatin1String("mod")));
            QVERIFY(!listed.contains(lowerMod.id));
            QVERIFY(!listed.contains(upperMod.id));
            QVERIFY(!listed.contains(marked.id));
        }
        // The add button works for the tab in front, so the groups tab has to be chosen first to
        // get the group dialog.
        tap(screen, QStringLiteral("manageItemTabGroups"));
        tap(screen, QStringLiteral("manageItemAdd"));
        QTRY_VERIFY(qobject_cast<SharedGroupDialog*>(shown.top()));
        auto* dialog = qobject_cast<SharedGroupDialog*>(shown.top());
        tapShown(dialog, QStringLiteral("sharedGroupScopeProduct"));
        // Waiting for the ordinary product's button shows that the product buttons have been
        // drawn; before that, the missing ones would prove nothing.
        QTRY_VERIFY(named<QPushButton>(dialog, QStringLiteral("sharedGroupProduct%1").arg(plain.id)));
        for (const Product& hidden : {lowerMod, upperMod, marked})
            QVERIFY(!named<QPushButton>(dialog, QStringLiteral("sharedGroupProduct%1").arg(hidden.id)));
        tap(dialog, QStringLiteral("sharedGroupCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 1);
    }

    // The group dialog's buttons end where its fields end, also after a switch redraws the
    // fields (the scope's product chips make them scroll at 768 px).
    void groupDialogKeepsToItsContent()
    {
        // Khmer texts at 1024 x 768, a size at which the list of products makes the fields scroll.
        Shown shown(m_backoffice, {1024, 768}, QStringLiteral("kh"));
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        tap(screen, QStringLiteral("manageItemTabGroups"));
        tap(screen, QStringLiteral("manageItemAdd"));
        QTRY_VERIFY(qobject_cast<SharedGroupDialog*>(shown.top()));
        QWidget* dialog = shown.top();
        // Checks inside the lambda leave the lambda alone, so the steps after a failed call still
        // run.
        const auto check = [dialog] {
            QTest::qWait(50); // posted layout passes, as on screen
            const QRect name = placeIn(dialog, QStringLiteral("sharedGroupName"));
            // The right edge of the save button must line up with the right edge of the name
            // field.
            QCOMPARE(placeIn(dialog, QStringLiteral("sharedGroupSave")).right(), name.right());
            // QRect::right() is the last pixel inside, hence the 1. In a dialog 600 wide with the
            // field from 24 to 575, the right margin is 600 - 1 - 575 = 24, equal to the left one.
            QCOMPARE(dialog->width() - 1 - name.right(), name.left());
        };
        check();
        tapShown(dialog, QStringLiteral("sharedGroupScopeProduct"));
        // A maximum above 0 means that the fields are taller than their view, so the second check
        // really runs with a scrolling body.
        QTRY_VERIFY(named<QScrollArea>(dialog, QStringLiteral("sharedGroupScroll"))->verticalScrollBar()->maximum()
                    > 0);
        check();
        tap(dialog, QStringLiteral("sharedGroupCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 1);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("expected"); // indexes of the products below
        QTest::newRow("empty matches all") << QString() << QList<int>{0, 1, 2};
        QTest::newRow("lower finds upper name") << QStringLiteral("zebra") << QList<int>{0, 1, 2};
        QTest::newRow("upper finds lower name") << QStringLiteral("ZEBRA CAKE") << QList<int>{1};
        // "zt-0" is part of the SKU ZT-001; the other SKUs are zc-9 and SZ.
        QTest::newRow("sku either case") << QStringLiteral("zt-0") << QList<int>{0};
        // Trimming the query would find all three. With the blank kept, just "Striped zebra" has a
        // blank before the word.
        QTest::newRow("leading blank kept") << QStringLiteral(" zebra") << QList<int>{2};
        QTest::newRow("nothing") << QStringLiteral("zebra-none") << QList<int>{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, expected);
        // Static, so the three products are created for the first row and reused by the others.
        // Creating them per row would put several of each on the list. Their order gives the
        // indexes used in search_data().
        static QList<Product> made;
        if (made.isEmpty()) {
            made << addProduct(QStringLiteral("ZEBRA Tea"), QStringLiteral("ZT-001"))
                 << addProduct(QStringLiteral("zebra cake"), QStringLiteral("zc-9"))
                 << addProduct(QStringLiteral("Striped zebra"), QStringLiteral("SZ"));
        }
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        type(screen, QStringLiteral("manageItemSearch"), query);
        // Collects positions in made rather than comparing the whole list, because products from
        // other cases may be listed as well.
        QList<int> listed;
        for (int i = 0; i < made.size(); ++i)
            if (screen->listedItemIds().contains(made[i].id))
                listed << i;
        QCOMPARE(listed, expected);
        // The notice must be visible exactly when the whole list is empty, so rows with hits check
        // that it stays hidden.
        const bool empty = screen->listedItemIds().isEmpty();
        QCOMPARE(named<QLabel>(screen, QStringLiteral("manageItemNoItems"))->isVisible(), empty);
    }

    // A card tells the item's state: badges, prices or N/A, the category and the printer.
    void itemCard()
    {
        // Price 2.5 and wholesale price 1.8 are stored, yet the card is expected to show N/A and
        // just the cost. The category id belongs to no category, which gives "Unknown".
        const Product inactive = addProduct(unique(QStringLiteral("Old Soup")), QStringLiteral("OS-1"),
                                            {{"isActive", false},
                                             {"costPrice", 1.2},
                                             {"wholesalePrice", 1.8},
                                             {"printerLocation", "None"},
                                             {"categoryId", 987654}});
        // The opposite case: an active item with all three prices and a printer. Its type alone
        // has to bring the recipe badge.
        const Product composite =
            addProduct(unique(QStringLiteral("Set Meal")), QStringLiteral("SM-1"),
                       {{"type", 2}, {"wholesalePrice", 2}, {"costPrice", 1}, {"printerLocation", "Kitchen"}});
        // The size is saved separately because it needs the id of the product. The flag
        // isMultiSize is left unset on purpose of the check further down: owning a size is enough
        // for the badge.
        QVERIFY(awaitTask(m_backoffice.api().saveSizesForProduct(
            composite.id, {ProductSize{QStringLiteral("s1"), composite.id, QStringLiteral("L"), 3.0, std::nullopt}})));
        // Opened after the data is stored, as the screen reads its lists when it opens.
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        const QString old = QString::number(inactive.id);
        const QString set = QString::number(composite.id);
        QCOMPARE(named<QLabel>(screen, QStringLiteral("itemDetails") + old)->text(),
                 QStringLiteral("SKU: OS-1 • Price: N/A (Cost: $1.20) • Cat: Unknown • Printer: "));
        // The printer has a label of its own, which is why the details text above ends right after
        // "Printer: ".
        QCOMPARE(named<QLabel>(screen, QStringLiteral("itemPrinter") + old)->text(), QStringLiteral("None"));
        QVERIFY(named<QLabel>(screen, QStringLiteral("itemInactive") + old));
        QVERIFY(named<QLabel>(screen, QStringLiteral("itemName") + old)->font().strikeOut());
        QVERIFY(!named<QLabel>(screen, QStringLiteral("itemBom") + old));
        QVERIFY(named<QLabel>(screen, QStringLiteral("itemDetails") + set)
                    ->text()
                    .startsWith(QStringLiteral("SKU: SM-1 • Price: $2.50 (WS: $2.00, Cost: $1.00) • Cat: ")));
        QCOMPARE(named<QLabel>(screen, QStringLiteral("itemPrinter") + set)->text(), QStringLiteral("Kitchen"));
        QVERIFY(named<QLabel>(screen, QStringLiteral("itemBom") + set));   // type 2, no recipe lines
        QVERIFY(named<QLabel>(screen, QStringLiteral("itemSizes") + set)); // owns a size, not multi-size
        QVERIFY(!named<QLabel>(screen, QStringLiteral("itemInactive") + set));
    }

    // Delete asks first, sends DELETE, refreshes the menu and then reads the lists again.
    void deleteSendsDeleteAndReloads()
    {
        const Product doomed = addProduct(unique(QStringLiteral("Doomed")), QStringLiteral("DD-1"));
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        // Reset after the first load, so that the DELETE can be expected at position 0.
        QVERIFY(m_backoffice.resetJournal());
        const QString id = QString::number(doomed.id);
        // First round: cancelling must close the question without sending anything.
        tapShown(screen, QStringLiteral("itemDelete") + id);
        // Until the question is open, top() is still the screen, which has no such button, so the
        // macro keeps trying.
        QTRY_VERIFY(named<QPushButton>(shown.top(), QStringLiteral("deleteItemCancel")));
        tap(shown.top(), QStringLiteral("deleteItemCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 1);
        QVERIFY(requests().isEmpty());

        tapShown(screen, QStringLiteral("itemDelete") + id);
        QTRY_VERIFY(named<QPushButton>(shown.top(), QStringLiteral("deleteItemConfirm")));
        tap(shown.top(), QStringLiteral("deleteItemConfirm"));
        QTRY_COMPARE(toastTexts(), QStringList{QStringLiteral("Item deleted successfully!")});
        // The toast alone does not show that the reload is over; the journal is read once the
        // screen is idle and the item is gone.
        QTRY_VERIFY(!screen->isBusy() && !screen->listedItemIds().contains(doomed.id));
        const QStringList sent = requests();
        QCOMPARE(sent.value(0), QStringLiteral("DELETE /api/products/") + id);
        // indexOf gives -1 for a missing entry, and 0 would put the menu before the DELETE, so the
        // position must be above 0. Entries are compared whole, so "GET /api/products" is not
        // mistaken for this one.
        const qsizetype menu = sent.indexOf(QStringLiteral("GET /api/products/menu"));
        QVERIFY2(menu > 0, qPrintable(sent.join(QLatin1Char('\n'))));
        // The four requests of one load in their fixed order; nothing may follow them.
        QCOMPARE(sent.mid(sent.size() - 4),
                 (QStringList{QStringLiteral("GET /api/categories"), QStringLiteral("GET /api/products"),
                              QStringLiteral("GET /api/modifiers"), QStringLiteral("GET /api/sizes")}));
        // The lists must be read after the menu was refreshed, not before or alongside it.
        QVERIFY(sent.lastIndexOf(QStringLiteral("GET /api/categories")) > menu);
    }

    void deleteFailureKeepsTheList()
    {
        const Product kept = addProduct(unique(QStringLiteral("Kept")), QStringLiteral("KP-1"));
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        const QString path = QStringLiteral("/api/products/%1").arg(kept.id);
        // Prepares a refusal for this one path; other requests are answered as usual.
        QVERIFY(m_backoffice.script(
            {{"method", "DELETE"}, {"path", path.toStdString()}, {"status", 409}, {"body", "in use"}}));
        QVERIFY(m_backoffice.resetJournal());
        tapShown(screen, QStringLiteral("itemDelete%1").arg(kept.id));
        QTRY_VERIFY(named<QPushButton>(shown.top(), QStringLiteral("deleteItemConfirm")));
        tap(shown.top(), QStringLiteral("deleteItemConfirm"));
        // The text carries both the body "in use" and the status 409 of the answer, behind the
        // prefix the screen adds.
        QTRY_COMPARE(
            toastTexts(),
            QStringList{QStringLiteral("Delete failed: Exception: Failed to delete product: in use (HTTP 409)")});
        QTRY_VERIFY(!screen->isBusy());
        QVERIFY(screen->listedItemIds().contains(kept.id));
        QCOMPARE(requests(), QStringList{QStringLiteral("DELETE ") + path}); // no reload after a failure
    }

    // A new group answered 201 Created is saved: the dialog closes, the notice says so, and the
    // menu and the lists are read again.
    void newGroupAnswered201IsSaved()
    {
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        QVERIFY(m_backoffice.resetJournal());
        tap(screen, QStringLiteral("manageItemTabGroups"));
        tap(screen, QStringLiteral("manageItemAdd"));
        QTRY_VERIFY(qobject_cast<SharedGroupDialog*>(shown.top()));
        QWidget* dialog = shown.top();
        const QString name = unique(QStringLiteral("Sugar Level"));
        // Blanks around the name are typed on purpose; the body is expected to hold the name
        // without them.
        type(dialog, QStringLiteral("sharedGroupName"), QStringLiteral("  ") + name + QStringLiteral(" "));
        // The price is entered before the name, so that neither entry may wipe out the other.
        type(dialog, QStringLiteral("sharedGroupOptionPrice0"), QStringLiteral("0.5"));
        type(dialog, QStringLiteral("sharedGroupOptionName0"), QStringLiteral("Less"));
        // The second option is left untouched, to see that it is sent with its default name.
        tapShown(dialog, QStringLiteral("sharedGroupAddOption"));
        QTRY_VERIFY(named<QLineEdit>(shown.top(), QStringLiteral("sharedGroupOptionName1")));
        tap(shown.top(), QStringLiteral("sharedGroupSave"));
        QTRY_COMPARE(toastTexts(), QStringList{QStringLiteral("Shared modifier created")});
        QTRY_COMPARE(shown.stack.modalCount(), 1);
        QTRY_VERIFY(!screen->isBusy());

        // Taken before firstCategoryId() sends its own request, since the last entry is checked
        // below.
        const QStringList sent = requests();
        const QString post = QStringLiteral("POST /api/modifiers/shared?defaultCategoryId=%1").arg(firstCategoryId());
        QCOMPARE(sent.value(0), post);
        QVERIFY(sent.contains(QStringLiteral("GET /api/products/menu")));
        // The sizes are the last of the four lists to be read, so this entry marks a complete
        // reload.
        QCOMPARE(sent.last(), QStringLiteral("GET /api/sizes"));
        const Json body = lastBodyOf(QStringLiteral("POST"), QStringLiteral("/api/modifiers/shared"));
        QStringList keys;
        // The ordered JSON type keeps the keys as they were sent, so the comparison covers their
        // order as well as their names.
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys,
                 (QStringList{"id", "productId", "name", "type", "scope", "targetCategoryIds", "targetProductIds",
                              "options"}));
        QCOMPARE(text(body["name"]), name);
        // Neither scope nor type was touched in the dialog, so these are the values a new group
        // starts with.
        QCOMPARE(text(body["scope"]), QStringLiteral("Global"));
        QCOMPARE(text(body["type"]), QStringLiteral("Optional"));
        QCOMPARE(body["productId"].get<int>(), 0);
        QCOMPARE(body["options"].size(), size_t(2));
        QCOMPARE(text(body["options"][0]["name"]), QStringLiteral("Less"));
        QCOMPARE(body["options"][0]["price"].get<double>(), 0.5);
        QCOMPARE(text(body["options"][1]["name"]), QStringLiteral("New Option"));
        QVERIFY(text(body["id"]) != text(body["options"][0]["id"])); // clock ids never repeat
        // The id was made by the dialog, so the group is looked up by its name, which unique()
        // made distinct.
        bool listed = false;
        for (const ProductModifierGroup& group : screen->sharedGroups())
            listed = listed || group.name == name;
        QVERIFY(listed);
    }

    // A refused save keeps the dialog open with everything typed, and says why.
    void refusedSaveKeepsTheDialog()
    {
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        // Without "times" the script answers one request and is used up, which lets the second
        // save at the end of the case succeed.
        QVERIFY(m_backoffice.script(
            {{"method", "POST"}, {"path", "/api/modifiers/shared"}, {"status", 500}, {"body", "boom"}}));
        QVERIFY(m_backoffice.resetJournal());
        tap(screen, QStringLiteral("manageItemTabGroups"));
        tap(screen, QStringLiteral("manageItemAdd"));
        QTRY_VERIFY(qobject_cast<SharedGroupDialog*>(shown.top()));
        auto* dialog = qobject_cast<SharedGroupDialog*>(shown.top());
        type(dialog, QStringLiteral("sharedGroupName"), QStringLiteral("Ice Level"));
        type(dialog, QStringLiteral("sharedGroupOptionName0"), QStringLiteral("No ice"));
        tap(dialog, QStringLiteral("sharedGroupSave"));
        QTRY_COMPARE(toastTexts(),
                     QStringList{QStringLiteral("Exception: Failed to save shared modifier: boom (HTTP 500)")});
        // The toast may come before the dialog is ready again, so its state is checked after it
        // has stopped being busy.
        QTRY_VERIFY(!dialog->isBusy());
        // The same dialog object must still be on top, not a new one with the texts copied over.
        QCOMPARE(shown.top(), dialog);
        QCOMPARE(named<QLineEdit>(dialog, QStringLiteral("sharedGroupName"))->text(), QStringLiteral("Ice Level"));
        QCOMPARE(named<QLineEdit>(dialog, QStringLiteral("sharedGroupOptionName0"))->text(), QStringLiteral("No ice"));
        QVERIFY(!screen->isBusy());
        // Save has to be usable again, or the second attempt below could not be made.
        QVERIFY(named<QPushButton>(dialog, QStringLiteral("sharedGroupSave"))->isEnabled());
        QCOMPARE(requests().filter(QStringLiteral("GET")), QStringList()); // nothing reloaded

        // Sent again, it goes through.
        clearToasts();
        tap(dialog, QStringLiteral("sharedGroupSave"));
        QTRY_COMPARE(toastTexts(), QStringList{QStringLiteral("Shared modifier created")});
        QTRY_COMPARE(shown.stack.modalCount(), 1);
    }

    // What the dialog refuses before sending anything.
    void dialogRefusals()
    {
        // A group without options cannot come from the dialog, which refuses to save one, so it is
        // stored directly through the api.
        ProductModifierGroup empty;
        empty.id = QStringLiteral("g-empty-%1").arg(++m_serial);
        empty.name = QStringLiteral("Toppings");
        empty.scope = ModifierGroupScope::global;
        QVERIFY(awaitTask(m_backoffice.api().saveSharedModifierGroup(empty, 0)));
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        // Reset once here; the check near the end then covers all three refusals together.
        QVERIFY(m_backoffice.resetJournal());
        tap(screen, QStringLiteral("manageItemTabGroups"));
        const int row = rowOf(screen, empty.id);
        QVERIFY(row >= 0);
        QCOMPARE(named<QLabel>(screen, QStringLiteral("groupOptions%1").arg(row))->text(),
                 QStringLiteral("Options / Choices: None"));
        tapShown(screen, QStringLiteral("groupEdit%1").arg(row));
        QTRY_VERIFY(qobject_cast<SharedGroupDialog*>(shown.top()));
        QWidget* dialog = shown.top();
        // First refusal: the name is filled in but there is no option yet.
        tap(dialog, QStringLiteral("sharedGroupSave"));
        QTRY_COMPARE(toastTexts(), QStringList{QStringLiteral("Add at least one option")});
        clearToasts();
        // Second refusal: the option just added is the last one, so it may not be removed. It
        // stays, and the third attempt therefore fails on the name instead.
        tapShown(dialog, QStringLiteral("sharedGroupAddOption"));
        QTRY_VERIFY(named<QPushButton>(shown.top(), QStringLiteral("sharedGroupOptionDelete0")));
        tapShown(shown.top(), QStringLiteral("sharedGroupOptionDelete0"));
        QTRY_COMPARE(toastTexts(), QStringList{QStringLiteral("Must have at least one option")});
        clearToasts();
        // A name of blanks counts as missing.
        type(dialog, QStringLiteral("sharedGroupName"), QStringLiteral("   "));
        tap(dialog, QStringLiteral("sharedGroupSave"));
        QTRY_COMPARE(toastTexts(), QStringList{QStringLiteral("Please fill in all required fields (*).")});
        QCOMPARE(shown.top(), dialog);
        QCOMPARE(requests(), QStringList());
        tap(dialog, QStringLiteral("sharedGroupCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 1);
    }

    // A type stored in lower case shows as its entry, is sent back as stored, and only the exact
    // "Instructional" hides the prices; removing one of two options leaves one; a price typed
    // before the name keeps both.
    void storedValuesKept()
    {
        // Stored through the api, since the dialog has no way to enter a lower-case type or an
        // unknown scope.
        ProductModifierGroup group;
        group.id = QStringLiteral("g-kept-%1").arg(++m_serial);
        group.name = QStringLiteral("Sweetness");
        group.type = StoredWord<ModifierGroupType>::fromStored(QStringLiteral("required"));
        // A scope outside the three known ones: no scope button may be checked and no category may
        // be shown, although category 1 is a target.
        group.scope = StoredWord<ModifierGroupScope>::fromStored(QStringLiteral("Everywhere"));
        group.targetCategoryIds = {1};
        // The second option gets no price, and its field is expected to show 0.0.
        ProductModifierOption a, b;
        a.id = QStringLiteral("o1-") + group.id;
        a.name = QStringLiteral("Half");
        a.price = 1;
        b.id = QStringLiteral("o2-") + group.id;
        b.name = QStringLiteral("None");
        group.options = {a, b};
        QVERIFY(awaitTask(m_backoffice.api().saveSharedModifierGroup(group, 0)));
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        tap(screen, QStringLiteral("manageItemTabGroups"));
        const int row = rowOf(screen, group.id);
        QVERIFY(row >= 0);
        tapShown(screen, QStringLiteral("groupEdit%1").arg(row));
        QTRY_VERIFY(qobject_cast<SharedGroupDialog*>(shown.top()));
        auto* dialog = qobject_cast<SharedGroupDialog*>(shown.top());
        QCOMPARE(named<ChoiceBox>(dialog, QStringLiteral("sharedGroupType"))->currentData().toString(),
                 QStringLiteral("Required"));
        for (const char* scope : {"Global", "Category", "Product"})
            QVERIFY(
                !named<QPushButton>(dialog, QStringLiteral("sharedGroupScope") + QLatin1String(scope))->isChecked());
        // The missing chip does not mean a lost target; the body sent below must still hold
        // category 1.
        QVERIFY(!named<QWidget>(dialog, QStringLiteral("sharedGroupCategory1")));
        QCOMPARE(named<QLineEdit>(dialog, QStringLiteral("sharedGroupOptionPrice0"))->text(), QStringLiteral("1.0"));
        QCOMPARE(named<QLineEdit>(dialog, QStringLiteral("sharedGroupOptionPrice1"))->text(), QStringLiteral("0.0"));
        type(dialog, QStringLiteral("sharedGroupOptionPrice1"), QStringLiteral("0.25"));
        type(dialog, QStringLiteral("sharedGroupOptionName1"), QStringLiteral("Quarter"));
        // Removing row 0 moves the second option up. The case waits until row 1 is gone and then
        // finds "Quarter" with 0.25 as the one option left.
        tapShown(dialog, QStringLiteral("sharedGroupOptionDelete0"));
        QTRY_VERIFY(!named<QWidget>(dialog, QStringLiteral("sharedGroupOption1")));
        QCOMPARE(dialog->working().options.size(), qsizetype(1));
        QCOMPARE(dialog->working().options[0].name, QStringLiteral("Quarter"));
        QCOMPARE(dialog->working().options[0].price, 0.25);

        QVERIFY(m_backoffice.resetJournal());
        tap(dialog, QStringLiteral("sharedGroupSave"));
        QTRY_COMPARE(toastTexts(), QStringList{QStringLiteral("Shared modifier updated")});
        // Type, scope and targets must come back exactly as stored, even though the box displays
        // "Required".
        const Json body = lastBodyOf(QStringLiteral("POST"), QStringLiteral("/api/modifiers/shared"));
        QCOMPARE(text(body["id"]), group.id);
        QCOMPARE(text(body["type"]), QStringLiteral("required"));
        QCOMPARE(text(body["scope"]), QStringLiteral("Everywhere"));
        QCOMPARE(body["targetCategoryIds"], Json::array({1}));
        QCOMPARE(text(body["options"][0]["name"]), QStringLiteral("Quarter"));
        QTRY_COMPARE(shown.stack.modalCount(), 1);
    }

    void freeCellsOnlyForInstructional()
    {
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        tap(screen, QStringLiteral("manageItemTabGroups"));
        tap(screen, QStringLiteral("manageItemAdd"));
        QTRY_VERIFY(qobject_cast<SharedGroupDialog*>(shown.top()));
        QWidget* dialog = shown.top();
        auto* box = named<ChoiceBox>(dialog, QStringLiteral("sharedGroupType"));
        QVERIFY(named<QLineEdit>(dialog, QStringLiteral("sharedGroupOptionPrice0")));
        // Setting the index from code is not a choice made by the user, so the signal that reports
        // one is emitted by hand. Index 2 is the instructional type.
        box->setCurrentIndex(2);
        emit box->activated(2);
        // The price field gives way to a label in the same row, so both the new label and the
        // missing field are checked.
        QTRY_VERIFY(named<QLabel>(dialog, QStringLiteral("sharedGroupOptionFree0")));
        QVERIFY(!named<QLineEdit>(dialog, QStringLiteral("sharedGroupOptionPrice0")));
        tap(dialog, QStringLiteral("sharedGroupCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 1);
    }

    // In every row item 21 is in category 7, and the loaded categories, if there are any, are 5
    // and 6.
    void defaultCategory_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QList<int>>("categories");
        QTest::addColumn<QList<int>>("products");
        QTest::addColumn<bool>("anyCategoryLoaded");
        QTest::addColumn<int>("expected");
        QTest::newRow("global: first loaded") << "Global" << QList<int>{} << QList<int>{} << true << 5;
        QTest::newRow("global, none loaded") << "Global" << QList<int>{} << QList<int>{} << false << 0;
        QTest::newRow("category: first target") << "Category" << QList<int>{8, 9} << QList<int>{} << true << 8;
        // With no target to take, the choice falls back to the first loaded category, 5.
        QTest::newRow("category without targets") << "Category" << QList<int>{} << QList<int>{} << true << 5;
        // Product 21 is known and lies in category 7, so 7 wins over the first loaded category.
        // Product 99 in the next row is not known, which leads back to 5.
        QTest::newRow("product: its category") << "Product" << QList<int>{} << QList<int>{21} << true << 7;
        QTest::newRow("product unknown") << "Product" << QList<int>{} << QList<int>{99} << true << 5;
        // Category 8 is still stored as a target, but it counts just for the category scope, so
        // the result is 5.
        QTest::newRow("global keeps category targets out") << "Global" << QList<int>{8} << QList<int>{} << true << 5;
    }
    // Calls the function directly, without a screen or any request.
    void defaultCategory()
    {
        QFETCH(QString, scope);
        QFETCH(QList<int>, categories);
        QFETCH(QList<int>, products);
        QFETCH(bool, anyCategoryLoaded);
        QFETCH(int, expected);
        ProductModifierGroup group;
        group.scope = StoredWord<ModifierGroupScope>::fromStored(scope);
        group.targetCategoryIds = categories;
        group.targetProductIds = products;
        Product item;
        item.id = 21;
        item.categoryId = 7;
        QList<Category> loaded;
        if (anyCategoryLoaded) {
            // A second category is loaded so that "first" can be told apart from "last".
            Category first, second;
            first.id = 5;
            second.id = 6;
            loaded = {first, second};
        }
        QCOMPARE(CatalogueAdmin::defaultCategoryId(group, {item}, loaded), expected);
    }

    // Switching from chosen categories to Global still sends them.
    void scopeSwitchKeepsTargets()
    {
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        // Two categories are needed: the second is chosen as target, so that it differs from the
        // first, which is the expected default.
        QVERIFY(screen->categories().size() >= 2);
        const int second = screen->categories()[1].id;
        tap(screen, QStringLiteral("manageItemTabGroups"));
        tap(screen, QStringLiteral("manageItemAdd"));
        QTRY_VERIFY(qobject_cast<SharedGroupDialog*>(shown.top()));
        auto* dialog = qobject_cast<SharedGroupDialog*>(shown.top());
        tapShown(dialog, QStringLiteral("sharedGroupScopeCategory"));
        QTRY_VERIFY(named<QPushButton>(dialog, QStringLiteral("sharedGroupCategory%1").arg(second)));
        tapShown(dialog, QStringLiteral("sharedGroupCategory%1").arg(second));
        tapShown(dialog, QStringLiteral("sharedGroupScopeGlobal"));
        // The chip disappears with the scope while its target stays in the working copy, as the
        // next line checks.
        QTRY_VERIFY(!named<QPushButton>(dialog, QStringLiteral("sharedGroupCategory%1").arg(second)));
        QCOMPARE(dialog->working().targetCategoryIds, QList<int>{second});
        type(dialog, QStringLiteral("sharedGroupName"), unique(QStringLiteral("Cups")));
        QVERIFY(m_backoffice.resetJournal());
        tap(dialog, QStringLiteral("sharedGroupSave"));
        QTRY_COMPARE(shown.stack.modalCount(), 1);
        // The default is the first category and not the chosen second one, because the scope is
        // Global again when the group is saved.
        QCOMPARE(requests().value(0),
                 QStringLiteral("POST /api/modifiers/shared?defaultCategoryId=%1").arg(firstCategoryId()));
        const Json body = lastBodyOf(QStringLiteral("POST"), QStringLiteral("/api/modifiers/shared"));
        QCOMPARE(text(body["scope"]), QStringLiteral("Global"));
        QCOMPARE(body["targetCategoryIds"], Json::array({second}));
    }

    // Stores a group, deletes it through the question on the screen and expects it to be gone
    // after the reload.
    void deleteGroup()
    {
        ProductModifierGroup group;
        group.id = QStringLiteral("g-del-%1").arg(++m_serial);
        group.name = QStringLiteral("Spice");
        group.scope = ModifierGroupScope::global;
        // A price of 0 must still be written out, as "Hot ($0.00)".
        group.options = {
            ProductModifierOption{QStringLiteral("o-") + group.id, group.id, QStringLiteral("Hot"), 0, std::nullopt}};
        QVERIFY(awaitTask(m_backoffice.api().saveSharedModifierGroup(group, 0)));
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        QVERIFY(m_backoffice.resetJournal());
        tap(screen, QStringLiteral("manageItemTabGroups"));
        const int row = rowOf(screen, group.id);
        QVERIFY(row >= 0);
        QCOMPARE(named<QLabel>(screen, QStringLiteral("groupOptions%1").arg(row))->text(),
                 QStringLiteral("Options / Choices: Hot ($0.00)"));
        tapShown(screen, QStringLiteral("groupDelete%1").arg(row));
        QTRY_VERIFY(named<QPushButton>(shown.top(), QStringLiteral("deleteGroupConfirm")));
        tap(shown.top(), QStringLiteral("deleteGroupConfirm"));
        QTRY_COMPARE(toastTexts(), QStringList{QStringLiteral("Shared modifier deleted")});
        QTRY_VERIFY(!screen->isBusy());
        // Deleting uses the path with the id of the group, unlike saving, which posts to
        // /api/modifiers/shared.
        QCOMPARE(requests().value(0), QStringLiteral("DELETE /api/modifiers/") + group.id);
        for (const ProductModifierGroup& left : screen->sharedGroups())
            QVERIFY(left.id != group.id);
    }

    // A failed load says so and leaves the lists empty; the screen closed before an answer
    // shows nothing.
    void failedLoad()
    {
        // With "times" at -1 the script does not run out, so every later load of the groups fails
        // as well.
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", "/api/modifiers"}, {"status", 500}, {"times", -1}}));
        Shown shown(m_backoffice);
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        QTRY_COMPARE(toastTexts(),
                     QStringList{QStringLiteral("Failed to load data: Exception: Failed to load modifier groups")});
        // Products are requested before the modifiers, yet the list must stay empty: one failed
        // request discards the whole load.
        QVERIFY(screen->products().isEmpty());
        QVERIFY(named<QLabel>(screen, QStringLiteral("manageItemNoItems"))->isVisible());
        tap(screen, QStringLiteral("manageItemTabGroups"));
        QVERIFY(named<QWidget>(screen, QStringLiteral("manageItemCreateGroup"))->isVisible());
        saveScreenshot(&shown.stack, QStringLiteral("manage-groups-empty-en-light-1366x768"));

        // A screen closed before its load is answered tells nothing.
        clearToasts();
        // The delay leaves time to close the screen while its first request is still on the way.
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/categories"}, {"status", 500}, {"delayMs", 300}, {"times", -1}}));
        // Not opened through Shown::open(), which would wait for the load to end. The first screen
        // stays below, so two modals are expected.
        ManageItemScreen::open(shown.page, shown.state);
        QTRY_COMPARE(shown.stack.modalCount(), 2);
        tap(shown.top(), QStringLiteral("manageItemBack"));
        QTRY_COMPARE(shown.stack.modalCount(), 1);
        // The screen asked first, so its answer is in before this one, delayed alike.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(m_backoffice.api().fetchCategories()));
        // Gives an answer meant for the closed screen its chance to show a toast before the list
        // is checked.
        QCoreApplication::processEvents();
        QVERIFY(toastTexts().isEmpty());
        // These scripts do not run out by themselves and would otherwise still be in place for
        // requests that follow.
        QVERIFY(m_backoffice.clearScripts());
    }

    // One row for each look, with a narrow size added to the common ones.
    void look_data() { addLookRows(QSize(600, 960)); }
    void look()
    {
        // These rows take pictures and are skipped unless the environment names a folder for them.
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const LookRow row(language, dark, size);
        // The demo items are created once for all rows, or each row would show more copies than
        // the one before.
        static bool seeded = false;
        if (!seeded) {
            seeded = true;
            addProduct(QStringLiteral("Demo Old Soup"), QStringLiteral("OS-9"),
                       {{"isActive", false}, {"costPrice", 1.2}});
            addProduct(QStringLiteral("Demo Set Meal"), QStringLiteral("SM-9"),
                       {{"type", 2}, {"printerLocation", "Kitchen"}});
            addProduct(QStringLiteral("Demo Iced Tea with a name long enough to be cut on a narrow screen"),
                       QStringLiteral("IT-9"), {{"isMultiSize", true}, {"type", 2}});
        }
        Shown shown(m_backoffice, size, language);
        // Set before the screen opens, so that it is built in the right colours from the start.
        shown.state.settings().isDarkMode = dark;
        ManageItemScreen* screen = shown.open();
        QVERIFY(screen);
        QTest::qWait(300); // pictures
        saveScreenshot(&shown.stack, QStringLiteral("manage-items-") + row.tag);
        // Matches the three demo items, so this picture does not depend on what other cases have
        // added.
        type(screen, QStringLiteral("manageItemSearch"), QStringLiteral("demo"));
        saveScreenshot(&shown.stack, QStringLiteral("manage-items-search-") + row.tag);
        tap(screen, QStringLiteral("manageItemTabGroups"));
        saveScreenshot(&shown.stack, QStringLiteral("manage-groups-") + row.tag);
        tap(screen, QStringLiteral("manageItemAdd"));
        QTRY_VERIFY(qobject_cast<SharedGroupDialog*>(shown.top()));
        QWidget* dialog = shown.top();
        tapShown(dialog, QStringLiteral("sharedGroupScopeProduct"));
        tapShown(dialog, QStringLiteral("sharedGroupAddOption"));
        saveScreenshot(&shown.stack, QStringLiteral("manage-group-dialog-") + row.tag);
        tapShown(dialog, QStringLiteral("sharedGroupScopeGlobal"));
        // From here on this variable hides the type() helper, so text has to be typed before this
        // point in the case.
        auto* type = named<ChoiceBox>(dialog, QStringLiteral("sharedGroupType"));
        type->setCurrentIndex(2);
        emit type->activated(2);
        QCoreApplication::processEvents();
        auto* scroll = named<QScrollArea>(shown.top(), QStringLiteral("sharedGroupScroll"));
        // Scrolled to the end, so the picture shows the lower fields, which a small window would
        // cut off.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        saveScreenshot(&shown.stack, QStringLiteral("manage-group-dialog-free-") + row.tag);
        tap(dialog, QStringLiteral("sharedGroupCancel"));
        QTRY_COMPARE(shown.stack.modalCount(), 1);
        tapShown(screen, QStringLiteral("groupDelete0"));
        QTRY_COMPARE(shown.stack.modalCount(), 2);
        saveScreenshot(&shown.stack, QStringLiteral("manage-group-delete-") + row.tag);
    }
};

// The class is defined in a .cpp file, so the moc output included below must come after it;
// without that include its signals and slots would not link.
KIRRALO_TEST_MAIN(TestManageItemScreen)
} // namespace test_manage_item_screen
#include "test_manage_item_screen.moc"
