#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "screens/admin/category_dialog.h"
#include "screens/admin/category_manager_screen.h"
#include "screens/common/drawer_menu.h"
#include "services/api_service.h"
#include "shell/toast_service.h"
#include "state/catalogue/category_admin.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "toast_watch.h"
#include "widget_taps.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

namespace test_category_manager {

// The category manager against the stand-in back office: the list with its branch filter and
// counts, the dialog's body for a create and an update, a refused update that keeps the dialog
// and what was typed, parents that would make a category its own ancestor, and delete.
namespace {
using Json = nlohmann::ordered_json;

// Sets just the fields the tests vary; the rest keep the defaults of Category. No branches means
// the category belongs to every branch, and no parent puts it at the top level. The name is read
// as UTF-8, which the Khmer names in look() need.
Category category(int id, const char* name, QList<int> branches = {}, std::optional<int> parent = std::nullopt)
{
    Category c;
    c.id = id;
    c.name = QString::fromUtf8(name);
    c.branchIds = std::move(branches);
    c.parentCategoryId = parent;
    return c;
}

Json listJson(const QList<Category>& categories)
{
    // An explicit array, because a default Json is null and an empty list would then be dumped as
    // null instead of [].
    Json list = Json::array();
    for (const Category& c : categories)
        list.push_back(c.toJson());
    return list;
}

// Keeps the order of the list, so comparing the result checks the order as well as the members.
QList<int> ids(const QList<Category>& categories)
{
    QList<int> out;
    for (const Category& c : categories)
        out << c.id;
    return out;
}

// The screen opened from its drawer row over a page, its store aimed at the stand-in.
struct Shown {
    Shown(BackofficeFixture& backoffice, const QString& language = QStringLiteral("en"), bool dark = false,
          QSize size = {1366, 768})
        : state(PosState::Options::quiet(folder.path()))
    {
        state.isLoading = false;
        state.settings().setLanguage(language);
        state.settings().isDarkMode = dark;
        // Has to come before open() below, which starts the first load through this api.
        backoffice.aim(state.api());
        stack.resize(size);
        page = new QWidget;
        stack.setPage(page);
        stack.show();
        // The look-up on the next line finds the row by its key, so it must be registered first.
        // This runs again for each Shown in the process, so registering has to stand being
        // repeated.
        ManageCategoryScreen::registerDrawerEntry();
        task.emplace(DrawerMenu::entry(QStringLiteral("drawerManageCategories"))->open(page, state));
        // Lets the opened screen come up, so that the look-up by name on the next line can find
        // it.
        QCoreApplication::processEvents();
        screen = named<ManageCategoryScreen>(&stack, QStringLiteral("categoryManagerScreen"));
    }
    // Also false when the screen was not found or has been deleted, so waiting on it ends in a
    // failed check and not in a null pointer being followed.
    bool settled() const { return screen && !screen->isLoading(); }
    // Looked up afresh on each call and null while no dialog is open, so tests wait on it both for
    // opening and for closing. A pointer kept from an earlier call is stale once that dialog has
    // closed.
    CategoryDialog* dialog() const
    {
        return named<CategoryDialog>(const_cast<LayerStack*>(&stack), QStringLiteral("categoryDialog"));
    }

    // Declared before state, whose options take its path, and therefore destroyed after it: the
    // directory is there for as long as the state is.
    QTemporaryDir folder;
    PosState state;
    LayerStack stack;
    QWidget* page = nullptr;
    // Holds the task that open() returns for as long as the screen is in use. Declared after state
    // and stack, it is destroyed before them.
    std::optional<QCoro::Task<void>> task;
    QPointer<ManageCategoryScreen> screen;
};

// For buttons on the category cards, which sit inside the scroll area. Buttons outside it, such as
// categoryManagerAdd, go through tap().
void tapInList(QWidget* screen, const QString& name)
{
    tapInView(screen, QStringLiteral("categoryManagerScroll"), name);
}

void typeName(QWidget* dialog, const QString& text)
{
    auto* field = named<QLineEdit>(dialog, QStringLiteral("categoryName"));
    QVERIFY(field);
    // With the old text selected, the first key replaces it; otherwise the new name would be added
    // to the one the dialog was opened with.
    field->selectAll();
    QTest::keyClicks(field, text);
}

QStringList entries(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The requests of `method` to paths beginning with `path` since the journal was reset.
QList<Json> requests(BackofficeFixture& backoffice, const char* method, const QString& path)
{
    // The match is by prefix: "/api/categories" also finds "/api/categories/5", while
    // "/api/categories/" with its slash finds just requests addressed to one category. The query
    // is not part of the path; the journal keeps it in a field of its own.
    QList<Json> found;
    for (const Json& entry : backoffice.settledJournal())
        if (entry["method"] == method && QString::fromStdString(entry["path"].get<std::string>()).startsWith(path))
            found << entry;
    return found;
}
} // namespace

class TestCategoryManager : public QObject {
    Q_OBJECT
    IntegrationFixture m_env;
    // Bound to a part of m_env, so it has to be declared after it.
    BackofficeFixture& m_backoffice = m_env.backoffice();

private slots:
    // Both settings hold for the whole process, so they are made once here and not before each
    // test.
    void initTestCase()
    {
        ToastService::instance()->setLeaveDurationForTesting(0);
        QLocale::setDefault(QLocale(QLocale::English));
    }

    void init()
    {
        // The toast service is shared by the tests, and a text left from the one before could
        // satisfy a check meant for this one.
        clearToasts();
        QVERIFY(m_env.prepare());
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    // Reads the registered row directly, without building a state or opening a drawer.
    void drawerRowAsksForTheItemRight()
    {
        ManageCategoryScreen::registerDrawerEntry();
        const auto entry = DrawerMenu::entry(QStringLiteral("drawerManageCategories"));
        QVERIFY(entry);
        QCOMPARE(entry->rank, int(DrawerMenu::categories));
        QCOMPARE(entry->permission, QStringLiteral("manage_items"));
        QCOMPARE(entry->textKey, QStringLiteral("manage_categories"));
    }

    // Categories of branches [], [1,2] and [3]: every branch counts the first, the list under a
    // branch holds those that name it or none.
    void branchFilterCountsAndLists()
    {
        const QList<Category> list{category(1, "Everywhere"), category(2, "City", {1, 2}), category(3, "Airport", {3})};
        // The three rows differ in form: lower-case keys, capitalised keys, and a branch with no
        // name. The screen has to read both spellings and fall back to the id for the third.
        const Json branches =
            Json::array({Json{{"id", 1}, {"name", "Riverside"}}, Json{{"Id", 2}, {"Name", "BKK1"}}, Json{{"id", 3}}});
        // A count of -1 keeps the reply in force for repeated loads, until clearScripts().
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/api/categories"},
                                     {"times", -1},
                                     {"status", 200},
                                     {"body", listJson(list).dump()}}));
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/branches"}, {"times", -1}, {"status", 200}, {"body", branches.dump()}}));
        Shown shown(m_backoffice);
        QTRY_VERIFY(shown.settled());
        const Json asked = requests(m_backoffice, "GET", QStringLiteral("/api/categories")).value(0);
        QCOMPARE(QString::fromStdString(asked.value("query", std::string())), QStringLiteral("all=true"));

        auto* filter = named<QComboBox>(shown.screen, QStringLiteral("branchFilter"));
        QVERIFY(filter);
        // A category without branches counts under each branch. Riverside has Everywhere and City,
        // BKK1 has the same two, and branch 3 has Everywhere and Airport, so each shows 2 although
        // the list holds 3 in all.
        QCOMPARE(entries(filter),
                 (QStringList{QStringLiteral("All Branches (3)"), QStringLiteral("Riverside (2)"),
                              QStringLiteral("BKK1 (2)"), QStringLiteral("Branch 3 (2)")}));
        // Pairs of a row in the filter and the ids expected under it. Row 0 is "All Branches";
        // after it the row number happens to equal the branch id, as the scripted branches are 1,
        // 2 and 3 in that order.
        const QList<std::pair<int, QList<int>>> cases{{0, {1, 2, 3}}, {1, {1, 2}}, {2, {1, 2}}, {3, {1, 3}}};
        for (const auto& [row, shownIds] : cases) {
            // Fetched again in each round, so the test does not rely on the combo box outliving
            // the previous change of filter.
            filter = named<QComboBox>(shown.screen, QStringLiteral("branchFilter"));
            filter->setCurrentIndex(row);
            // Qt emits activated() for a user's choice but not for setCurrentIndex(), so the
            // signal is sent by hand to stand for the choice.
            emit filter->activated(row);
            QCoreApplication::processEvents();
            QCOMPARE(ids(shown.screen->displayCategories()), shownIds);
            // Checks both directions: under row 1, cards 1 and 2 must exist and card 3 must not.
            for (int id : {1, 2, 3})
                QCOMPARE(named<QWidget>(shown.screen, QStringLiteral("categoryCard%1").arg(id)) != nullptr,
                         shownIds.contains(id));
        }
        // Badges: every branch, the branches by name, and an unnamed one by its id.
        auto badges = [&](int id) {
            QStringList texts;
            for (QLabel* label :
                 named<QWidget>(shown.screen, QStringLiteral("categoryBranches%1").arg(id))->findChildren<QLabel*>())
                texts << label->text();
            return texts;
        };
        // Cards 1 and 3 can be read here because the loop ended on row 3; card 2 is not shown
        // under that filter.
        QCOMPARE(badges(1), QStringList{QStringLiteral("All Branches")});
        QCOMPARE(badges(3), QStringList{QStringLiteral("Branch #3")});
        // The filter survives a reload.
        QVERIFY(m_backoffice.clearScripts());
        QCOMPARE(shown.screen->branchFilter(), std::optional<int>(3));
    }

    // " Drinks " under "All" sends the trimmed name, an empty picture, no parent and every
    // branch; editing sends the same keys with the id last, by PUT to the category's address.
    void saveSendsTheBodyThenPutsTheEdit()
    {
        Shown shown(m_backoffice);
        QTRY_VERIFY(shown.settled());
        tap(shown.screen, QStringLiteral("categoryManagerAdd"));
        QTRY_VERIFY(shown.dialog());
        CategoryDialog* dialog = shown.dialog();
        // Row 0 stands for no parent and is what a new category starts with; it becomes the null
        // parentCategoryId in the body below.
        QCOMPARE(named<QComboBox>(dialog, QStringLiteral("categoryParent"))->currentIndex(), 0);
        QCOMPARE(named<QComboBox>(dialog, QStringLiteral("categoryParent"))->currentText(), QStringLiteral("All"));
        typeName(dialog, QStringLiteral(" Drinks "));
        tap(dialog, QStringLiteral("categoryDialogConfirm"));
        QTRY_VERIFY(!shown.dialog());
        // The list is loaded again after the save, and the new category's id can be read from it
        // just then.
        QTRY_VERIFY(shown.settled());
        QVERIFY(toastTexts().contains(QStringLiteral("Category created successfully!")));

        const QList<Json> posts = requests(m_backoffice, "POST", QStringLiteral("/api/categories"));
        QCOMPARE(posts.size(), 1);
        // Parsing and dumping again removes differences in spacing, while ordered_json keeps the
        // order of the keys, so this compares the order as well as the values.
        QCOMPARE(
            Json::parse(posts[0]["body"].get<std::string>()).dump(),
            std::string(R"({"name":"Drinks","imageUrl":"","isActive":true,"parentCategoryId":null,"branchIds":[]})"));

        // Stays 0 when the name is not in the list, which the check after the loop turns into a
        // failure.
        int id = 0;
        for (const Category& c : shown.screen->categories())
            if (c.name == QLatin1String("Drinks"))
                id = c.id;
        QVERIFY(id > 0);
        // From here the journal holds the edit alone. Without this, the request for the menu
        // checked at the end could be one that the create had caused.
        QVERIFY(m_backoffice.resetJournal());
        clearToasts();
        tapInList(shown.screen, QStringLiteral("editCategory%1").arg(id));
        QTRY_VERIFY(shown.dialog());
        dialog = shown.dialog();
        QCOMPARE(named<QLineEdit>(dialog, QStringLiteral("categoryName"))->text(), QStringLiteral("Drinks"));
        auto* parent = named<QComboBox>(dialog, QStringLiteral("categoryParent"));
        // The rows carry category ids as their data, so the parent is chosen by id 1 and not by
        // its position.
        parent->setCurrentIndex(parent->findData(1));
        typeName(dialog, QStringLiteral("Cold Drinks"));
        tap(dialog, QStringLiteral("categoryDialogConfirm"));
        QTRY_VERIFY(!shown.dialog());
        QTRY_VERIFY(shown.settled());
        const QList<Json> puts = requests(m_backoffice, "PUT", QStringLiteral("/api/categories/"));
        QCOMPARE(puts.size(), 1);
        QCOMPARE(QString::fromStdString(puts[0]["path"].get<std::string>()),
                 QStringLiteral("/api/categories/%1").arg(id));
        QCOMPARE(Json::parse(puts[0]["body"].get<std::string>()).dump(),
                 R"({"name":"Cold Drinks","imageUrl":"","isActive":true,"parentCategoryId":1,"branchIds":[],"id":)"
                     + std::to_string(id) + "}");
        QVERIFY(toastTexts().contains(QStringLiteral("Category updated successfully!")));
        // The catalogue of the sale screen was reloaded after the write.
        QVERIFY(!requests(m_backoffice, "GET", QStringLiteral("/api/products/menu")).isEmpty());
    }

    // A refused update leaves the dialog open with what was typed, and says why.
    void refusedSaveKeepsTheDialog()
    {
        Shown shown(m_backoffice);
        QTRY_VERIFY(shown.settled());
        // Set after the list has loaded and for one PUT, so the load is untouched and just the
        // first save fails. The body is plain text, which the message below must carry as it is,
        // followed by the status.
        QVERIFY(m_backoffice.script({{"method", "PUT"},
                                     {"path", "/api/categories/2"},
                                     {"times", 1},
                                     {"status", 500},
                                     {"body", "database offline"}}));
        tapInList(shown.screen, QStringLiteral("editCategory2"));
        QTRY_VERIFY(shown.dialog());
        typeName(shown.dialog(), QStringLiteral("Green Tea"));
        tap(shown.dialog(), QStringLiteral("categoryDialogConfirm"));
        QTRY_VERIFY(
            toastTexts().contains(QStringLiteral("Exception: Failed to update category: database offline (HTTP 500)")));
        QVERIFY(shown.dialog());
        // The dialog has to leave its busy state after a failure, as the same dialog is used for
        // another attempt below.
        QVERIFY(!shown.dialog()->isBusy());
        QCOMPARE(named<QLineEdit>(shown.dialog(), QStringLiteral("categoryName"))->text(), QStringLiteral("Green Tea"));
        QVERIFY(!toastTexts().contains(QStringLiteral("Category updated successfully!")));
        // A name of blanks only is refused before anything is sent.
        QVERIFY(m_backoffice.resetJournal());
        typeName(shown.dialog(), QStringLiteral("   "));
        tap(shown.dialog(), QStringLiteral("categoryDialogConfirm"));
        // Checked without waiting: the refusal must be there as soon as the tap returns, since no
        // reply is involved. The journal was reset because the refused PUT above would otherwise
        // count as sent.
        QVERIFY(toastTexts().contains(QStringLiteral("Category name is required.")));
        QVERIFY(requests(m_backoffice, "PUT", QStringLiteral("/api/categories/")).isEmpty());
        tap(shown.dialog(), QStringLiteral("categoryDialogCancel"));
        QTRY_VERIFY(!shown.dialog());
    }

    // The buttons and the title end where the fields end, as far from the border as they start.
    void dialogKeepsToItsContent_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768 Khmer") << QStringLiteral("kh") << QSize(1366, 768);
        QTest::newRow("1024x768 English") << QStringLiteral("en") << QSize(1024, 768);
    }
    void dialogKeepsToItsContent()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        // Built before Shown and kept in a variable, so it is still there until the screen has
        // gone.
        const LookRow row(language, false, size);
        Shown shown(m_backoffice, language, false, size);
        QTRY_VERIFY(shown.settled());
        tapInList(shown.screen, QStringLiteral("editCategory2"));
        QTRY_VERIFY(shown.dialog());
        CategoryDialog* dialog = shown.dialog();
        QTest::qWait(50); // posted layout passes, as on screen
        const QRect name = placeIn(dialog, QStringLiteral("categoryName"));
        QCOMPARE(placeIn(dialog, QStringLiteral("categoryDialogConfirm")).right(), name.right());
        // QRect::right() is the last pixel inside the rectangle, hence the 1. In a dialog 500
        // wide, a field 452 wide starting at 24 has its right at 475, and 499 - 475 = 24 equals
        // the left margin.
        QCOMPARE(dialog->width() - 1 - name.right(), name.left());
        // The close button may end before the fields do, but must not reach past them.
        QVERIFY(placeIn(dialog, QStringLiteral("categoryDialogClose")).right() <= name.right());
        tap(dialog, QStringLiteral("categoryDialogCancel"));
        QTRY_VERIFY(!shown.dialog());
    }

    // 1 > 2 > 3 and a separate 4: a category's descendants are never offered as its parent.
    void descendantsAreNotOfferedAsParents()
    {
        const QList<Category> tree{category(1, "Drinks"), category(2, "Hot", {}, 1), category(3, "Tea", {}, 2),
                                   category(4, "Food")};
        QCOMPARE(CategoryAdmin::descendantsOf(tree, 1), (QSet<int>{2, 3}));
        // Left out are the category itself and what lies below it: for 1 that is 1, 2 and 3,
        // leaving 4. For 3, which has nothing below it, just 3 goes. With no id, as for a new
        // category, the whole list is offered.
        QCOMPARE(ids(CategoryAdmin::parentChoices(tree, 1)), (QList<int>{4}));
        QCOMPARE(ids(CategoryAdmin::parentChoices(tree, 2)), (QList<int>{1, 4}));
        QCOMPARE(ids(CategoryAdmin::parentChoices(tree, 3)), (QList<int>{1, 2, 4}));
        QCOMPARE(ids(CategoryAdmin::parentChoices(tree, std::nullopt)), (QList<int>{1, 2, 3, 4}));
        // The category comes first, the wished parent second. Putting 1 under 3 closes a loop,
        // since 3 leads up through 2 to 1; putting 3 under 1 does not, since 1 has no parent.
        // Having no parent closes none.
        QVERIFY(CategoryAdmin::makesCycle(tree, 1, 1));
        QVERIFY(CategoryAdmin::makesCycle(tree, 1, 3));
        QVERIFY(!CategoryAdmin::makesCycle(tree, 3, 1));
        QVERIFY(!CategoryAdmin::makesCycle(tree, 1, std::nullopt));
        // A cycle already in the data ends.
        const QList<Category> looped{category(1, "A", {}, 3), category(2, "B", {}, 1), category(3, "C", {}, 2)};
        // Going down from 1 finds 2, then 3, whose child is 1 again. The walk must stop there and
        // leave the starting category out of its result.
        QCOMPARE(CategoryAdmin::descendantsOf(looped, 1), (QSet<int>{2, 3}));
    }

    // Data that already loops (1 under 3, 3 under 2, 2 under 1): the dialog shows the stored
    // parent, and keeping it is refused without a request.
    void cycleIsRefused()
    {
        const QList<Category> looped{category(1, "Drinks", {}, 3), category(2, "Hot", {}, 1), category(3, "Tea", {}, 2),
                                     category(4, "Food")};
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/api/categories"},
                                     {"times", -1},
                                     {"status", 200},
                                     {"body", listJson(looped).dump()}}));
        Shown shown(m_backoffice);
        QTRY_VERIFY(shown.settled());
        tapInList(shown.screen, QStringLiteral("editCategory1"));
        QTRY_VERIFY(shown.dialog());
        auto* parent = named<QComboBox>(shown.dialog(), QStringLiteral("categoryParent"));
        // 2 and 3 are both descendants of 1, so Food is the one regular choice beside "All". The
        // stored parent 3 is not among the choices and gets a row of its own by id; without it the
        // box could not show what is stored.
        QCOMPARE(entries(parent),
                 (QStringList{QStringLiteral("All"), QStringLiteral("Food"), QStringLiteral("ID: 3")}));
        QCOMPARE(parent->currentData().toInt(), 3);
        QVERIFY(m_backoffice.resetJournal());
        tap(shown.dialog(), QStringLiteral("categoryDialogConfirm"));
        // The leading :: picks the global tr(), which takes a key; inside this class a plain tr
        // would mean QObject's.
        QVERIFY(toastTexts().contains(::tr(QStringLiteral("category_parent_cycle"))));
        QVERIFY(shown.dialog());
        QVERIFY(requests(m_backoffice, "PUT", QStringLiteral("/api/categories/")).isEmpty());
        // Another parent is taken.
        parent->setCurrentIndex(parent->findData(4));
        tap(shown.dialog(), QStringLiteral("categoryDialogConfirm"));
        QTRY_VERIFY(!shown.dialog());
        QCOMPARE(requests(m_backoffice, "PUT", QStringLiteral("/api/categories/1")).size(), 1);
    }

    // Creates the category it deletes, so the first half works on one without products, and the
    // second half meets the refusal on category 1, which has some.
    void deleteAsksThenReloads()
    {
        Shown shown(m_backoffice);
        QTRY_VERIFY(shown.settled());
        tap(shown.screen, QStringLiteral("categoryManagerAdd"));
        QTRY_VERIFY(shown.dialog());
        typeName(shown.dialog(), QStringLiteral("Seasonal"));
        tap(shown.dialog(), QStringLiteral("categoryDialogConfirm"));
        QTRY_VERIFY(!shown.dialog());
        QTRY_VERIFY(shown.settled());
        int id = 0;
        for (const Category& c : shown.screen->categories())
            if (c.name == QLatin1String("Seasonal"))
                id = c.id;
        QVERIFY(id > 0);
        tapInList(shown.screen, QStringLiteral("deleteCategory%1").arg(id));
        // Looked for on the whole stack, because the question is a modal of its own and not part
        // of the screen.
        QTRY_VERIFY(named<QWidget>(&shown.stack, QStringLiteral("deleteCategoryConfirm")));
        QVERIFY(shown.stack.topModal()->findChildren<QLabel*>().size() > 0);
        bool asked = false;
        // The question must name the category, so the labels of the modal are searched for the
        // exact sentence with its quotes.
        for (QLabel* label : shown.stack.topModal()->findChildren<QLabel*>())
            asked = asked || label->text() == QStringLiteral("Delete \"Seasonal\"?");
        QVERIFY(asked);
        tap(&shown.stack, QStringLiteral("deleteCategoryConfirm"));
        QTRY_VERIFY(toastTexts().contains(QStringLiteral("Category deleted successfully!")));
        QTRY_VERIFY(shown.settled());
        QVERIFY(!ids(shown.screen->categories()).contains(id));

        // The stand-in refuses to delete a category that still holds products.
        clearToasts();
        tapInList(shown.screen, QStringLiteral("deleteCategory1"));
        QTRY_VERIFY(named<QWidget>(&shown.stack, QStringLiteral("deleteCategoryConfirm")));
        tap(&shown.stack, QStringLiteral("deleteCategoryConfirm"));
        // Waits for a toast of whatever text, so that a wrong message shows up in the comparison
        // below and not as a timeout. Toasts were cleared above, so the comparison also proves
        // that there is exactly one.
        QTRY_VERIFY(!toastTexts().isEmpty());
        // The back office's reason travels as its reply's message, with the status.
        QCOMPARE(toastTexts(),
                 QStringList{QStringLiteral("Delete failed: Exception: Failed to delete category: "
                                            "The category still holds products (HTTP 400)")});
        // After a refusal the list must still hold the category.
        QTRY_VERIFY(shown.settled());
        QVERIFY(ids(shown.screen->categories()).contains(1));
    }

    void look_data() { addLookRows(); }

    // Takes pictures for a person to look at and runs just when the folder is set in the
    // environment; it checks that the steps work, not how they look.
    void look()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const LookRow row(language, dark, size);
        // One list with the variants of a card side by side: names in two scripts, a child (3
        // under 2), branch lists of different lengths and a long name.
        QList<Category> list{category(1, "Coffee កាហ្វេ"), category(2, "Tea តែ", {1}),
                             category(3, "Iced Tea", {1, 2}, 2), category(4, "Seasonal Specials of the Month", {7}),
                             category(5, "Bakery នំ")};
        // These are positions, not ids: list[4] is category 5, and list[0] below is category 1.
        list[4].isActive = false;
        list[0].imageUrl = QStringLiteral("/images/demo-category-1.png");
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/api/categories"},
                                     {"times", -1},
                                     {"status", 200},
                                     {"body", listJson(list).dump()}}));
        Shown shown(m_backoffice, language, dark, size);
        QTRY_VERIFY(shown.settled());
        // settled() speaks for the list alone; the picture is loaded apart from it, hence the
        // fixed wait.
        QTest::qWait(200); // the picture
        const QString& tag = row.tag;
        saveScreenshot(&shown.stack, QStringLiteral("category-manager-") + tag);
        // Category 3 has a parent and two branches, so the dialog is pictured with both filled in.
        tapInList(shown.screen, QStringLiteral("editCategory3"));
        QTRY_VERIFY(shown.dialog());
        saveScreenshot(&shown.stack, QStringLiteral("category-dialog-") + tag);
        tap(shown.dialog(), QStringLiteral("categoryDialogCancel"));
        QTRY_VERIFY(!shown.dialog());
    }
};

// The class with Q_OBJECT lives in this source file, so the moc output is included after it,
// outside the namespace, where its qualified names resolve.
KIRRALO_TEST_MAIN(TestCategoryManager)
} // namespace test_category_manager
#include "test_category_manager.moc"
