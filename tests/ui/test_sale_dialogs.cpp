/*
 * Drives the sale screen's search row, search dialog, customisation dialog and notifications
 * dialog with simulated taps and keys, and checks what they show and hand back. Most tests share a
 * PosState and a LayerStack window that init() rebuilds before each test and each data row. A
 * dialog test follows one path: ask() opens the dialog and returns a task, top() finds the dialog,
 * taps end it, and awaitTask() collects the answer. An answer without a value means the user
 * backed out. The rules for sizes, options and prices are also tested directly on
 * CustomizationChoice, with no dialog involved.
 */
#include "builders.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "screens/sale/customization_dialog.h"
#include "screens/sale/notifications_dialog.h"
#include "screens/sale/product_search_bar.h"
#include "screens/sale/product_search_dialog.h"
#include "shell/app_fonts.h"
#include "state/active_order/customization_choice.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "ui/kit/app_theme.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace test_sale_dialogs {

// The sale screen's search row, search dialog and customisation dialog, driven by taps.
namespace {
using Taps = QList<QPoint>; // (group, option); group -1 is the size chip of that index

// The defaults give a free option with no linked product. The missing product id later appears as
// productId 0 in the cart modifier, as modifiersCarryTheOptionsProductAndPrice() expects.
ProductModifierOption option(const QString& id, const QString& name, double price = 0,
                             std::optional<int> productId = std::nullopt)
{
    ProductModifierOption o;
    o.id = id;
    o.name = name;
    o.price = price;
    o.modifierProductId = productId;
    return o;
}

// The id is the name in lower case, so two groups built with the same name share an id. The type
// is given as its stored word and converted, which lets the callers write plain text such as
// "Required".
ProductModifierGroup group(const QString& name, const QString& type, const QList<ProductModifierOption>& options)
{
    ProductModifierGroup g;
    g.id = name.toLower();
    g.name = name;
    g.type = StoredWord<ModifierGroupType>::fromStored(type);
    g.options = options;
    return g;
}

ProductSize size(const QString& id, const QString& name, double price)
{
    ProductSize s;
    s.id = id;
    s.name = name;
    s.price = price;
    return s;
}

// A required group, so its first option, Chili, is expected to be on from the start. Both options
// are free, so switching between them must leave the price alone. Garlic carries product 41 and
// Chili carries none, which lets a test tell whether the product id follows the choice.
ProductModifierGroup sauce()
{
    return group(QStringLiteral("Sauce"), QStringLiteral("Required"),
                 {option(QStringLiteral("chili"), QStringLiteral("Chili")),
                  option(QStringLiteral("garlic"), QStringLiteral("Garlic"), 0, 41)});
}

// An optional group, where any number of options may be ticked. The two prices differ, so the
// total tells which are on: 0.5 for the milk, 0.25 for the shot, 0.75 for both.
ProductModifierGroup extras()
{
    return group(QStringLiteral("Extras"), QStringLiteral("Optional"),
                 {option(QStringLiteral("a"), QStringLiteral("Oat milk"), 0.5),
                  option(QStringLiteral("b"), QStringLiteral("Extra shot"), 0.25)});
}

// The order of the list is kept, so comparing the result checks the order of the modifiers as well
// as their names.
QStringList names(const QList<CartItemModifier>& modifiers)
{
    QStringList list;
    for (const CartItemModifier& m : modifiers)
        list.append(m.name);
    return list;
}

// The price is the same 2.0 throughout, because the search tests depend on name, SKU, barcode and
// category alone.
Product catalogueProduct(int id, const QString& name, const QString& sku, const QString& barcode, int categoryId)
{
    Product p = kit::product(id, name, 2.0);
    p.sku = sku;
    p.barcode = barcode;
    p.categoryId = categoryId;
    return p;
}

// False for a hidden widget and also for a name that is not found. A widget counts as visible only
// when its parents are shown too, so the root must be shown before this is asked.
bool shown(QWidget* root, const QString& name)
{
    auto* widget = named(root, name);
    return widget && widget->isVisible();
}

// The interface language for one test: the root view sets it from the store; here the test does.
struct InterfaceLanguage {
    // A default-constructed QLocale is the current default locale. As a member it is initialised
    // before the constructor body changes that default, so it holds the language to go back to.
    const QLocale before;
    explicit InterfaceLanguage(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
    // A failed QCOMPARE or QVERIFY returns from the test early. Restoring in the destructor keeps
    // the language from leaking into the next test in that case as well.
    ~InterfaceLanguage() { QLocale::setDefault(before); }
};
} // namespace

// Qt Test runs the private slots as tests. initTestCase() runs once, init() and cleanup() run
// around each test and each data row, and a slot ending in _data fills the table for the slot of
// the same name without that ending.
class TestSaleDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<PosState> m_state;
    // Replaced in init(), so pointers taken from anchor() or top() are good for one test row only.
    std::unique_ptr<LayerStack> m_window;

    // Dialogs are asked for from this page and then turn up as modals of the same LayerStack,
    // which is where top() looks for them.
    QWidget* anchor() const { return m_window->page(); }
    ModalDialog* top() const { return m_window->topModal(); }
    // The dimmed space beside the dialog.
    void tapOutside() { QTest::mouseClick(m_window->topModal()->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4)); }

    void grab(const QString& name) { saveScreenshot(m_window.get(), name); }

    // Also called by tests that need another size after init() has already shown the window at
    // 1024x768. They call it before opening a dialog, so that the dialog is laid out for the final
    // size.
    void showWindow(QSize size)
    {
        m_window->resize(size);
        m_window->show();
        m_window->activateWindow();
        // A widget has keyboard focus only while its window is active. Without this wait the
        // hasFocus() check in searchDialogEndings() could fail by timing alone.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

private slots:
    void initTestCase()
    {
        // Fonts are registered before the first widget exists, because the size and edge checks
        // depend on the width of the text. English is then fixed as the language, so the expected
        // wording does not depend on the machine's locale.
        AppFonts::registerBundledFonts();
        QLocale::setDefault(QLocale(QLocale::English));
    }
    void init()
    {
        m_state = std::make_unique<PosState>();
        // The products are picked so that "latte" is found in different fields: in three names, in
        // the SKU of Croissant and in the barcode of Water. Lattice Pie contains "latt" but not
        // "latte", and Green Tea contains neither. Changing a product here changes the counts in
        // countsRunOverAllProducts_data().
        m_state->catalogue().products = {
            catalogueProduct(1, QStringLiteral("Iced Latte"), QStringLiteral("LAT-1"), QStringLiteral("885001"), 1),
            catalogueProduct(2, QStringLiteral("Hot Latte"), QStringLiteral("LAT-2"), QStringLiteral("885002"), 1),
            catalogueProduct(3, QStringLiteral("Latte Cake"), QStringLiteral("CK-3"), QString(), 2),
            catalogueProduct(4, QStringLiteral("Green Tea"), QStringLiteral("TEA-4"), QStringLiteral("4901234"), 2),
            catalogueProduct(5, QStringLiteral("Croissant"), QStringLiteral("BK-LATTE"), QString(), 3),
            catalogueProduct(6, QStringLiteral("Lattice Pie"), QStringLiteral("PIE"), QString(), 3),
            catalogueProduct(7, QStringLiteral("Water"), QStringLiteral("W"), QStringLiteral("latte-box"), 4),
        };
        m_window = std::make_unique<LayerStack>();
        m_window->setPage(new QWidget);
        showWindow(QSize(1024, 768));
    }
    void cleanup()
    {
        // The window goes before the state, because widgets inside it were built on *m_state and
        // may still be listening to its settings.
        m_window.reset();
        m_state.reset();
    }

    // ---- the search row --------------------------------------------------------------------

    void searchRowAsksAndShowsTheSearch()
    {
        // The bar stands alone here, outside the LayerStack. It reports taps through signals and
        // opens nothing itself, so counting the signals is enough to check it.
        ProductSearchBar bar(*m_state);
        bar.resize(900, 80);
        bar.show();
        QSignalSpy search(&bar, &ProductSearchBar::searchRequested);
        QSignalSpy clear(&bar, &ProductSearchBar::clearRequested);
        QSignalSpy barcode(&bar, &ProductSearchBar::scanBarcodeRequested);

        // This checks the starting state: no query has been set, so there is nothing to clear.
        QVERIFY(!shown(&bar, QStringLiteral("productSearchClear")));
        tap(&bar, QStringLiteral("productSearchField"));
        tap(&bar, QStringLiteral("scanBarcodeButton"));
        QCOMPARE(search.count(), 1);
        QCOMPARE(barcode.count(), 1);

        // The search field is a button, not a text input, so its accessible name is what tells the
        // current query. With an empty query the name falls back to the prompt, "Search Products",
        // as checked below.
        bar.setQuery(QStringLiteral("latte"));
        auto* field = named<QAbstractButton>(&bar, QStringLiteral("productSearchField"));
        QCOMPARE(field->accessibleName(), QStringLiteral("latte"));
        QVERIFY(shown(&bar, QStringLiteral("productSearchClear")));
        // The cancel mark is its own target: it clears without opening the dialog.
        tap(&bar, QStringLiteral("productSearchClear"));
        QCOMPARE(clear.count(), 1);
        QCOMPARE(search.count(), 1);

        bar.setQuery(QString());
        QVERIFY(!shown(&bar, QStringLiteral("productSearchClear")));
        QCOMPARE(field->accessibleName(), QStringLiteral("Search Products"));
        // 48 pixels is the least height accepted for a finger target. The name is passed as the
        // message, so a failure says which button was too low.
        for (const QString& name : {QStringLiteral("productSearchField"), QStringLiteral("scanBarcodeButton")})
            QVERIFY2(named(&bar, name)->height() >= 48, qPrintable(name));
    }

    void scaleButtonFollowsTheSetting()
    {
        ProductSearchBar bar(*m_state);
        bar.resize(900, 80);
        bar.show();
        QSignalSpy scale(&bar, &ProductSearchBar::scanScaleLabelRequested);
        // Relies on the scale label scanner being off in a fresh PosState.
        QVERIFY(!shown(&bar, QStringLiteral("scanScaleLabelButton")));

        m_state->settings().enableScaleLabelScanner = true;
        // The setting is assigned directly and changed() is emitted by hand afterwards, since that
        // signal is what tells the bar to look at the settings again. The same pair is used below
        // to switch the button off, which must hide it again.
        emit m_state->settings().changed();
        QVERIFY(shown(&bar, QStringLiteral("scanScaleLabelButton")));
        tap(&bar, QStringLiteral("scanScaleLabelButton"));
        QCOMPARE(scale.count(), 1);
        QVERIFY(named(&bar, QStringLiteral("scanScaleLabelButton"))->height() >= 48);

        m_state->settings().enableScaleLabelScanner = false;
        emit m_state->settings().changed();
        QVERIFY(!shown(&bar, QStringLiteral("scanScaleLabelButton")));
    }

    void searchRowFollowsLanguageAndTheme()
    {
        ProductSearchBar bar(*m_state);
        bar.show();
        // The pointers are taken once and used again after each change, so the row has to update
        // its existing buttons. If it built new ones instead, these pointers would be left
        // dangling.
        auto* barcode = named<QPushButton>(&bar, QStringLiteral("scanBarcodeButton"));
        auto* clear = named<QToolButton>(&bar, QStringLiteral("productSearchClear"));
        QCOMPARE(barcode->text(), QStringLiteral("Scan Barcode"));
        // QIcon has no comparison of its own, so the icon is drawn to an 18x18 image and the
        // pixels are compared after the theme changes.
        const QImage lightIcon = clear->icon().pixmap(18, 18).toImage();
        {
            // The scope ends the Khmer setting at its closing brace, but the bar is not told at
            // that moment. It returns to English with the changed() sent for dark mode below, so
            // that one signal has to refresh both the words and the icon.
            InterfaceLanguage khmer(QLocale::Khmer);
            emit m_state->settings().changed();
            // The expected words come from the translation table, so this test need not change
            // when the Khmer wording does.
            QCOMPARE(barcode->text(), AppLocalizations(QStringLiteral("km")).translate(QStringLiteral("scan_barcode")));
            QCOMPARE(named<QAbstractButton>(&bar, QStringLiteral("productSearchField"))->accessibleName(),
                     AppLocalizations(QStringLiteral("km")).translate(QStringLiteral("search_products_title")));
        }
        m_state->settings().isDarkMode = true;
        emit m_state->settings().changed();
        QCOMPARE(barcode->text(), QStringLiteral("Scan Barcode"));
        QVERIFY(clear->icon().pixmap(18, 18).toImage() != lightIcon);
    }

    // ---- the search dialog -----------------------------------------------------------------

    void searchDialogEndings_data()
    {
        // "applied" says whether a search is already in force when the dialog opens, "typed"
        // replaces the text in the input, and "ending" names the way the dialog is left.
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<std::optional<QString>>("expected");
        // No value means that the search in force stays as it is. That differs from an empty
        // string, which removes it, so the two must not be merged.
        const std::optional<QString> keep;
        QTest::newRow("apply trims, keeps case")
            << false << QStringLiteral("  Latte ") << "apply" << std::optional(QStringLiteral("Latte"));
        QTest::newRow("enter applies") << false << QStringLiteral(" Latte ") << "enter"
                                       << std::optional(QStringLiteral("Latte"));
        // Applying nothing is a valid answer, not a cancel: the result holds an empty string. The
        // next row shows that three spaces are trimmed down to the same answer.
        QTest::newRow("empty apply removes") << true << QString() << "apply" << std::optional(QString());
        QTest::newRow("blank apply removes") << true << QStringLiteral("   ") << "enter" << std::optional(QString());
        QTest::newRow("clear search") << true << QStringLiteral("Mocha") << "clear" << std::optional(QString());
        QTest::newRow("close keeps") << true << QStringLiteral("Mocha") << "close" << keep;
        QTest::newRow("cancel keeps") << true << QStringLiteral("Mocha") << "cancel" << keep;
        QTest::newRow("outside keeps") << true << QStringLiteral("Mocha") << "outside" << keep;
    }
    void searchDialogEndings()
    {
        QFETCH(bool, applied);
        QFETCH(QString, typed);
        QFETCH(QString, ending);
        QFETCH(std::optional<QString>, expected);

        // The dialog is already on top when ask() returns, so the test can drive it at once. The
        // task has to be kept, because it delivers the answer after the dialog has ended.
        auto task = ProductSearchDialog::ask(anchor(), *m_state, QStringLiteral("Latte"), applied);
        auto* dialog = qobject_cast<ProductSearchDialog*>(top());
        QVERIFY(dialog);
        // Reopening shows the search as it was typed.
        QCOMPARE(dialog->input()->text(), QStringLiteral("Latte"));
        // The input has focus from the start, so a user can type without tapping it first.
        QVERIFY(dialog->input()->hasFocus());
        dialog->input()->setText(typed);
        // Any ending not named in this chain is treated as a tap beside the dialog. A new row in
        // the table needs its own branch here, or it will test the wrong thing.
        if (ending == QLatin1String("apply"))
            tap(dialog, QStringLiteral("searchApply"));
        else if (ending == QLatin1String("enter"))
            QTest::keyClick(dialog->input(), Qt::Key_Return);
        else if (ending == QLatin1String("clear"))
            tap(dialog, QStringLiteral("searchClear"));
        else if (ending == QLatin1String("close"))
            tap(dialog, QStringLiteral("searchDialogClose"));
        else if (ending == QLatin1String("cancel"))
            tap(dialog, QStringLiteral("searchCancel"));
        else
            tapOutside();
        QCOMPARE(awaitTask(std::move(task)), expected);
        // However the dialog ended, it must have left the layer stack, or the page would stay
        // blocked.
        QCOMPARE(m_window->modalCount(), 0);
    }

    // Two marks with different conditions are checked. "searchInputClear" needs text in the input,
    // while "searchClear" shows with text or with a search already applied, because removing that
    // search is useful even over an empty input.
    void clearMarksOnlyWithSomethingToClear()
    {
        auto task = ProductSearchDialog::ask(anchor(), *m_state, QString(), false);
        auto* dialog = qobject_cast<ProductSearchDialog*>(top());
        QVERIFY(dialog);
        QVERIFY(!shown(dialog, QStringLiteral("searchClear")));
        QVERIFY(!shown(dialog, QStringLiteral("searchInputClear")));
        QVERIFY(shown(dialog, QStringLiteral("searchCancel")));
        QVERIFY(shown(dialog, QStringLiteral("searchApply")));

        // A real key press is sent rather than setText(), so the marks are seen to react to
        // typing.
        QTest::keyClick(dialog->input(), Qt::Key_L);
        QVERIFY(shown(dialog, QStringLiteral("searchClear")));
        QVERIFY(shown(dialog, QStringLiteral("searchInputClear")));
        // The input's clear mark empties the input and stays in the dialog.
        tap(dialog, QStringLiteral("searchInputClear"));
        QCOMPARE(dialog->input()->text(), QString());
        QVERIFY(!shown(dialog, QStringLiteral("searchClear")));
        QVERIFY(!shown(dialog, QStringLiteral("searchInputClear")));
        QCOMPARE(m_window->modalCount(), 1);
        tap(dialog, QStringLiteral("searchCancel"));
        QCOMPARE(awaitTask(std::move(task)), std::optional<QString>());

        // With a search applied, Clear Search shows even over an empty input.
        auto again = ProductSearchDialog::ask(anchor(), *m_state, QString(), true);
        QVERIFY(shown(top(), QStringLiteral("searchClear")));
        QVERIFY(!shown(top(), QStringLiteral("searchInputClear")));
        tap(top(), QStringLiteral("searchClear"));
        // Clear Search answers with an empty string, which removes the applied search. The Cancel
        // further up gave no value.
        QCOMPARE(awaitTask(std::move(again)), std::optional(QString()));
    }

    void countsRunOverAllProducts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("count");
        QTest::newRow("nothing typed") << QString() << "Total products available: 7";
        QTest::newRow("blank") << QStringLiteral("   ") << "Total products available: 7";
        // Names, SKUs and barcodes of every category: Iced Latte, Hot Latte, Latte Cake,
        // Croissant (sku), Water (barcode), whatever category is chosen.
        QTest::newRow("name, sku, barcode") << QStringLiteral(" LATTE ") << "5 product(s) found";
        QTest::newRow("barcode digits only") << QStringLiteral("4901") << "1 product(s) found";
        // The five products found by "latte" plus Lattice Pie make six, which shows that a match
        // may be part of a word.
        QTest::newRow("substring") << QStringLiteral("latt") << "6 product(s) found";
        QTest::newRow("none") << QStringLiteral("pizza") << "0 product(s) found";
    }
    void countsRunOverAllProducts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, count);
        // Category 2 holds just Latte Cake and Green Tea. If the count followed the chosen
        // category, " LATTE " would give 1 instead of 5, and an empty input 2 instead of 7.
        m_state->catalogue().selectedCategoryId = 2;
        auto task = ProductSearchDialog::ask(anchor(), *m_state, QString(), false);
        auto* dialog = qobject_cast<ProductSearchDialog*>(top());
        QVERIFY(dialog);
        dialog->input()->setText(typed);
        // Read straight after setText(), with no wait, so the count has to be up to date as soon
        // as the text changes.
        QCOMPARE(dialog->countText(), count);
        tap(dialog, QStringLiteral("searchCancel"));
        // The answer is of no interest here. Waiting for it lets the task finish before cleanup()
        // takes the window and the state away.
        awaitTask(std::move(task));
    }

    // ---- the customisation choice ----------------------------------------------------------

    void customisationChoice_data()
    {
        QTest::addColumn<QList<ProductSize>>("sizes");
        QTest::addColumn<QList<ProductModifierGroup>>("groups");
        QTest::addColumn<Taps>("taps");
        QTest::addColumn<QString>("sizeId");
        QTest::addColumn<QStringList>("modifiers");
        QTest::addColumn<double>("price");

        // Both size prices differ from the product's own 1.75, so the rows can tell that a size
        // price replaces the product price and is not added to it.
        const QList<ProductSize> sizes{size(QStringLiteral("s"), QStringLiteral("Small"), 2.0),
                                       size(QStringLiteral("l"), QStringLiteral("Large"), 2.5)};
        const QList<ProductModifierGroup> none;
        const ProductModifierGroup emptyRequired = group(QStringLiteral("Ice"), QStringLiteral("Required"), {});
        // The product's own price is 1.75.
        QTest::newRow("nothing to choose")
            << QList<ProductSize>() << none << Taps() << QString() << QStringList() << 1.75;
        QTest::newRow("first size chosen") << sizes << none << Taps() << "s" << QStringList() << 2.0;
        // Group -1 stands for the size chips, so this taps size 1, Large, and the price becomes
        // 2.5.
        QTest::newRow("size changed") << sizes << none << Taps{{-1, 1}} << "l" << QStringList() << 2.5;
        // Tapping the chosen size again must not unset it, since a product with sizes needs one.
        QTest::newRow("chosen size stays") << sizes << none << Taps{{-1, 1}, {-1, 1}} << "l" << QStringList() << 2.5;
        QTest::newRow("required starts on first")
            << QList<ProductSize>() << QList{sauce()} << Taps() << QString() << QStringList{"Sauce - Chili"} << 1.75;
        QTest::newRow("radio moves") << QList<ProductSize>() << QList{sauce()} << Taps{{0, 1}} << QString()
                                     << QStringList{"Sauce - Garlic"} << 1.75;
        QTest::newRow("chosen radio stays") << QList<ProductSize>() << QList{sauce()} << Taps{{0, 1}, {0, 1}}
                                            << QString() << QStringList{"Sauce - Garlic"} << 1.75;
        // The shot is tapped before the milk, yet the milk is listed first: the order follows the
        // group, not the taps. The price is 1.75 + 0.25 + 0.5 = 2.5.
        QTest::newRow("checks listed in group order")
            << QList<ProductSize>() << QList{extras()} << Taps{{0, 1}, {0, 0}} << QString()
            << QStringList{"Extras - Oat milk", "Extras - Extra shot"} << 2.5;
        // The milk is ticked, then the shot, then the milk is tapped again, which removes it. That
        // leaves 1.75 + 0.25 = 2.0.
        QTest::newRow("untick") << QList<ProductSize>() << QList{extras()} << Taps{{0, 0}, {0, 1}, {0, 0}} << QString()
                                << QStringList{"Extras - Extra shot"} << 2.0;
        QTest::newRow("groups in list order")
            << QList<ProductSize>() << QList{extras(), sauce()} << Taps{{0, 1}} << QString()
            << QStringList{"Extras - Extra shot", "Sauce - Chili"} << 2.0;
        // The size price is the base, so the sum is 2.5 + 0.5 + 0.25 = 3.25, and the product's
        // 1.75 plays no part.
        QTest::newRow("size price plus options")
            << QList{size(QStringLiteral("m"), QStringLiteral("Medium"), 2.5)} << QList{extras()}
            << Taps{{0, 0}, {0, 1}} << "m" << QStringList{"Extras - Oat milk", "Extras - Extra shot"} << 3.25;
        // A required group with no options has no first option to start on. It must add no
        // modifier and must not stop the group after it from getting its own.
        QTest::newRow("required without options") << QList<ProductSize>() << QList{emptyRequired, sauce()} << Taps()
                                                  << QString() << QStringList{"Sauce - Chili"} << 1.75;
    }
    void customisationChoice()
    {
        QFETCH(QList<ProductSize>, sizes);
        QFETCH(QList<ProductModifierGroup>, groups);
        QFETCH(Taps, taps);
        QFETCH(QString, sizeId);
        QFETCH(QStringList, modifiers);
        QFETCH(double, price);

        CustomizationChoice choice = CustomizationChoice::start(sizes, groups);
        for (const QPoint& t : taps) {
            // A negative group marks a tap on a size, and then the second number is the index of
            // the size.
            if (t.x() < 0)
                choice.chooseSize(t.y());
            else
                choice.tapOption(t.x(), t.y());
        }
        QCOMPARE(choice.size ? choice.size->id : QString(), sizeId);
        QCOMPARE(names(choice.modifiers()), modifiers);
        // The argument is the product's own price, which counts only when no size is chosen.
        QCOMPARE(choice.price(1.75), price);
    }

    void modifiersCarryTheOptionsProductAndPrice()
    {
        CustomizationChoice choice = CustomizationChoice::start({}, {sauce(), extras()});
        // Extras, group 1, is tapped before Sauce, group 0. The expected list still begins with
        // the sauce, because modifiers come out in group order.
        choice.tapOption(1, 0);
        choice.tapOption(0, 1);
        // A modifier's name joins group and option, as in "Sauce - Garlic". Garlic keeps its
        // product id 41, while Oat milk has no linked product and gets 0.
        const QList<CartItemModifier> expected{CartItemModifier{41, QStringLiteral("Sauce - Garlic"), 0},
                                               CartItemModifier{0, QStringLiteral("Extras - Oat milk"), 0.5}};
        QCOMPARE(choice.modifiers(), expected);
        // A required group holds one choice at a time, so turning Garlic on must have turned Chili
        // off.
        QVERIFY(choice.isOptionOn(0, 1));
        QVERIFY(!choice.isOptionOn(0, 0));
    }

    // ---- the customisation dialog ----------------------------------------------------------

    void customisationDialogAddsWhatIsChosen()
    {
        Product latte = kit::product(9, QStringLiteral("Latte"), 1.75);
        const QList<ProductSize> sizes{size(QStringLiteral("s"), QStringLiteral("Small"), 2.0),
                                       size(QStringLiteral("m"), QStringLiteral("Medium"), 2.5)};
        auto task = CustomizationDialog::ask(anchor(), *m_state, latte, sizes, {sauce(), extras()});
        auto* dialog = qobject_cast<CustomizationDialog*>(top());
        QVERIFY(dialog);
        auto* add = named<QPushButton>(dialog, QStringLiteral("customAdd"));
        // The opening total is the first size, 2.00, plus the preselected Chili, which is free.
        // The product's own 1.75 is not used.
        QCOMPARE(add->text(), QStringLiteral("Add to Order ($2.00)"));
        QVERIFY(named<QAbstractButton>(dialog, QStringLiteral("customSize_s"))->isChecked());
        QVERIFY(named<QAbstractButton>(dialog, QStringLiteral("customOption_chili"))->isChecked());
        // The leading colons pick the application's global tr(). Inside a QObject class a plain
        // tr() would be QObject's own translation function.
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("customGroup0Badge"))->text(), ::tr(QStringLiteral("required")));
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("customGroup1Badge"))->text(), ::tr(QStringLiteral("optional")));

        tap(dialog, QStringLiteral("customSize_m"));
        tap(dialog, QStringLiteral("customOption_garlic"));
        tap(dialog, QStringLiteral("customOption_garlic")); // a chosen radio stays chosen
        tap(dialog, QStringLiteral("customOption_b"));
        tap(dialog, QStringLiteral("customOption_a"));
        QVERIFY(!named<QAbstractButton>(dialog, QStringLiteral("customSize_s"))->isChecked());
        QVERIFY(!named<QAbstractButton>(dialog, QStringLiteral("customOption_chili"))->isChecked());
        QVERIFY(named<QAbstractButton>(dialog, QStringLiteral("customOption_garlic"))->isChecked());
        // Medium at 2.50, Garlic at 0, Extra shot at 0.25 and Oat milk at 0.50 make 3.25. The
        // button has to follow each tap, not just the opening choice.
        QCOMPARE(add->text(), QStringLiteral("Add to Order ($3.25)"));
        // Buttons are found by the "custom" prefix of their object names, so one added later under
        // that prefix is held to the same 48 pixel height.
        for (auto* target : dialog->findChildren<QAbstractButton*>())
            if (target->objectName().startsWith(QStringLiteral("custom")))
                QVERIFY2(target->height() >= 48, qPrintable(target->objectName()));

        tap(dialog, QStringLiteral("customAdd"));
        const std::optional<CustomizationResult> result = awaitTask(std::move(task));
        QVERIFY(result);
        QCOMPARE(result->size, sizes[1]);
        // The shot was tapped before the milk, but the answer lists them in group order, as
        // CustomizationChoice does.
        QCOMPARE(names(result->modifiers), (QStringList{"Sauce - Garlic", "Extras - Oat milk", "Extras - Extra shot"}));
        QCOMPARE(result->modifiers[0].productId, 41);
    }

    void customisationDialogWithNothingToChoose()
    {
        // A multi-size product whose sizes the back office does not have, without groups.
        Product tea = kit::product(4, QStringLiteral("Green Tea"), 1.5);
        // The flag says there are sizes, but the list passed to ask() is empty. The dialog must go
        // by the list and fall back to the product's own price, 1.50.
        tea.isMultiSize = true;
        auto task = CustomizationDialog::ask(anchor(), *m_state, tea, {}, {});
        auto* dialog = qobject_cast<CustomizationDialog*>(top());
        QVERIFY(dialog);
        QVERIFY(!shown(dialog, QStringLiteral("customScroll")));
        QCOMPARE(named<QPushButton>(dialog, QStringLiteral("customAdd"))->text(),
                 QStringLiteral("Add to Order ($1.50)"));
        // With the choices hidden the dialog has to shrink to its title and buttons, not keep an
        // empty area where they would be.
        QVERIFY(dialog->height() < 200);
        tap(dialog, QStringLiteral("customAdd"));
        const std::optional<CustomizationResult> result = awaitTask(std::move(task));
        // There is a result although it holds no size and no modifiers. This is how adding a plain
        // product differs from backing out, where the result itself is missing.
        QVERIFY(result);
        QVERIFY(!result->size);
        QVERIFY(result->modifiers.isEmpty());
    }

    void customisationDialogEndsWithoutAdding_data()
    {
        // The ending is the object name of the button to tap. The empty one stands for a tap
        // beside the dialog.
        QTest::addColumn<QString>("ending");
        QTest::newRow("close") << "customClose";
        QTest::newRow("cancel") << "customCancel";
        QTest::newRow("outside") << QString();
    }
    void customisationDialogEndsWithoutAdding()
    {
        QFETCH(QString, ending);
        // The required sauce already has a choice when the dialog opens, so a result could be
        // made. Each of these endings must give none all the same.
        auto task =
            CustomizationDialog::ask(anchor(), *m_state, kit::product(1, QStringLiteral("Latte"), 2), {}, {sauce()});
        QVERIFY(top());
        if (ending.isEmpty())
            tapOutside();
        else
            tap(top(), ending);
        QVERIFY(!awaitTask(std::move(task)));
        QCOMPARE(m_window->modalCount(), 0);
    }

    void customisationDialogFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("width");
        // Both landscape windows give the dialog three quarters of their width: 1024 to 768 and
        // 1920 to 1440. The portrait window gives a larger share, 707 of 768, or about 92 percent.
        QTest::newRow("landscape") << QSize(1024, 768) << 768;
        QTest::newRow("full hd") << QSize(1920, 1080) << 1440;
        QTest::newRow("portrait") << QSize(768, 1024) << 707;
    }
    void customisationDialogFitsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(int, width);
        showWindow(window);
        QList<ProductModifierGroup> many;
        // Twelve groups are enough to overflow the choices in each of the windows tested, which
        // the scroll bar check below confirms. Their names differ, so their ids do too.
        for (int i = 0; i < 12; ++i)
            many.append(group(QStringLiteral("Group %1").arg(i), QStringLiteral("Optional"), extras().options));
        auto task = CustomizationDialog::ask(anchor(), *m_state, kit::product(1, QStringLiteral("Latte"), 2), {}, many);
        auto* dialog = top();
        QCOMPARE(dialog->width(), width);
        QVERIFY(dialog->height() <= window.height() - 48);
        auto* scroll = named<QScrollArea>(dialog, QStringLiteral("customScroll"));
        // The choices may take at most three quarters of the window height, for example 576 of
        // 768, which leaves room for the title and the buttons.
        QVERIFY(scroll->height() <= window.height() * 3 / 4);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        tap(dialog, QStringLiteral("customCancel"));
        awaitTask(std::move(task));
    }

    // The buttons and the title end where the choices end, whether the choices scroll or not.
    void customisationDialogKeepsToItsContent_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("khmer");
        QTest::addColumn<int>("groups");
        // The last number counts the groups including the sauce. One group fits without scrolling
        // and six do not, so both layouts are covered.
        QTest::newRow("1366x768 English, one group") << QSize(1366, 768) << false << 1;
        QTest::newRow("1366x768 English, scrolling") << QSize(1366, 768) << false << 6;
        QTest::newRow("1024x768 Khmer, scrolling") << QSize(1024, 768) << true << 6;
    }
    void customisationDialogKeepsToItsContent()
    {
        QFETCH(QSize, window);
        QFETCH(bool, khmer);
        QFETCH(int, groups);
        // Set before the dialog is opened, so that it is built in this language. Inside this test
        // the name hides the helper shown(), which therefore cannot be called here.
        const InterfaceLanguage shown(khmer ? QLocale::Khmer : QLocale::English);
        showWindow(window);
        // The sauce comes first and extras() fills up the rest. The repeated groups share their
        // ids and option names, so the checks below look a group up by its index, as in
        // "customGroup0".
        QList<ProductModifierGroup> chosen{sauce()};
        while (chosen.size() < groups)
            chosen.append(extras());
        const QList<ProductSize> sizes{size(QStringLiteral("s"), QStringLiteral("Small"), 2.0),
                                       size(QStringLiteral("l"), QStringLiteral("Large"), 3.0)};
        auto task =
            CustomizationDialog::ask(anchor(), *m_state, kit::product(1, QStringLiteral("Latte"), 2), sizes, chosen);
        auto* dialog = top();
        QTest::qWait(50); // posted layout passes, as on screen
        grab(QStringLiteral("custom-edge-%1-%2x%3")
                 .arg(khmer ? QStringLiteral("kh") : QStringLiteral("en"))
                 .arg(window.width())
                 .arg(groups));
        // Makes sure that a row really tests what its name says: the single group must not scroll,
        // and the six groups must.
        QCOMPARE(named<QScrollArea>(dialog, QStringLiteral("customScroll"))->verticalScrollBar()->maximum() > 0,
                 groups > 1);
        // The size panel gives the right edge that the first group and the Add button must match
        // to the pixel.
        const QRect sizesPanel = placeIn(dialog, QStringLiteral("customSizes"));
        QCOMPARE(placeIn(dialog, QStringLiteral("customGroup0")).right(), sizesPanel.right());
        QCOMPARE(placeIn(dialog, QStringLiteral("customAdd")).right(), sizesPanel.right());
        // QRect::right() is the last column inside the rectangle, hence the 1 taken off the width.
        // In a dialog 768 wide, a panel from column 24 to column 743 leaves 768 - 1 - 743 = 24 on
        // the right, the same as on the left.
        QCOMPARE(dialog->width() - 1 - sizesPanel.right(), sizesPanel.left()); // as far from both borders
        QVERIFY(placeIn(dialog, QStringLiteral("customClose")).right() <= sizesPanel.right());
        tap(dialog, QStringLiteral("customCancel"));
        awaitTask(std::move(task));
    }

    // ---- look ------------------------------------------------------------------------------

    void look_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("window");
        // Two languages, two themes and two windows make eight rows, tagged like "en-dark-1024".
        // The width alone is enough to name the window, since the two widths differ.
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("kh")})
            for (bool dark : {false, true})
                for (const QSize& window : {QSize(1024, 768), QSize(1920, 1080)})
                    QTest::addRow("%s-%s-%d", qPrintable(language), dark ? "dark" : "light", window.width())
                        << language << dark << window;
    }
    // Pictures for a person to look at, written only when KIRRALO_SCREENSHOTS names a folder.
    void look()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, window);
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no folder for pictures");
        InterfaceLanguage interface(language == QLatin1String("en") ? QLocale::English : QLocale::Khmer);
        // The settings are changed before any bar or dialog is built here, so the widgets start
        // out with them.
        m_state->settings().isDarkMode = dark;
        m_state->settings().enableScaleLabelScanner = true;
        showWindow(window);
        const QString suffix = QStringLiteral("%1-%2-%3")
                                   .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   .arg(window.width());

        // Both bars are children of the page, so they are deleted with it and need no cleanup
        // here. This one shows a query with its clear mark, and the second, below it, shows the
        // empty state at a narrow width.
        auto* bar = new ProductSearchBar(*m_state, anchor());
        bar->setGeometry(0, 0, window.width() * 7 / 10, 70);
        bar->setQuery(QStringLiteral("iced latte"));
        bar->show();
        auto* plain = new ProductSearchBar(*m_state, anchor());
        plain->setGeometry(0, 80, 480, 70);
        plain->show();

        // Text in the input and a search already applied bring both clear marks into the picture.
        auto search = ProductSearchDialog::ask(anchor(), *m_state, QStringLiteral("Latte"), true);
        grab(QStringLiteral("search-") + suffix);
        tap(top(), QStringLiteral("searchCancel"));
        awaitTask(std::move(search));

        // Adds a group of a third type, "Instructional", next to the required and the optional
        // one, so that the picture shows each of the three.
        QList<ProductModifierGroup> groups{sauce(), extras(),
                                           group(QStringLiteral("Sugar level"), QStringLiteral("Instructional"),
                                                 {option(QStringLiteral("s0"), QStringLiteral("No sugar")),
                                                  option(QStringLiteral("s1"), QStringLiteral("Less sugar")),
                                                  option(QStringLiteral("s2"), QStringLiteral("Normal"))})};
        // Mixes Khmer and Latin letters in one label to show how they sit together. Only the name
        // changes. The id stays "a", so the tap on "customOption_a" below still finds the option.
        groups[1].options[0].name = QStringLiteral("ទឹកដោះគោ Oat milk");
        const QList<ProductSize> sizes{size(QStringLiteral("s"), QStringLiteral("Small"), 2.0),
                                       size(QStringLiteral("m"), QStringLiteral("Medium"), 2.5),
                                       size(QStringLiteral("l"), QStringLiteral("Large"), 3.0),
                                       size(QStringLiteral("x"), QStringLiteral("តូចបំផុត Extra large"), 3.5)};
        auto custom = CustomizationDialog::ask(anchor(), *m_state,
                                               kit::product(1, QStringLiteral("កាហ្វេ Iced Latte"), 2), sizes, groups);
        tap(top(), QStringLiteral("customOption_a"));
        grab(QStringLiteral("custom-") + suffix);
        tap(top(), QStringLiteral("customCancel"));
        awaitTask(std::move(custom));
    }

    // The notifications' Close keeps a finger's width however short its word ("បិទ" is narrower
    // than 48 px), in Khmer and English at the till's windows; pictures with KIRRALO_SCREENSHOTS.
    void notificationsCloseKeepsTheTouchSize_data() { addTillWindowRows(); }
    void notificationsCloseKeepsTheTouchSize()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        // This test uses a state and a window of its own, not the ones from init(). The state is
        // declared first, so it is destroyed last and outlives the widgets built on it.
        PosState state;
        LayerStack stack;
        stack.resize(size);
        auto* page = new QWidget;
        stack.setPage(page);
        stack.show();
        auto shown = NotificationsDialog::show(page, state);
        // Waits for the dialog to appear instead of expecting it right after show(), and checks
        // its type at the same time.
        QTRY_VERIFY(qobject_cast<NotificationsDialog*>(stack.topModal()));
        // Lets pending layout work run first, so that the size read below is the final one.
        QCoreApplication::processEvents();
        auto* close = named<QPushButton>(stack.topModal(), QStringLiteral("notificationsClose"));
        QVERIFY(close);
        // Both directions are checked, since a short word can make the button too narrow while its
        // height is fine. The message gives the measured size, for example "40x48".
        QVERIFY2(close->width() >= AppTheme::Size::touch && close->height() >= AppTheme::Size::touch,
                 qPrintable(QStringLiteral("%1x%2").arg(close->width()).arg(close->height())));
        saveScreenshot(&stack, QStringLiteral("notifications-") + row.tag);
        tap(stack.topModal(), QStringLiteral("notificationsClose"));
        awaitTask(std::move(shown));
    }
};

// Placed inside the namespace so that the class can be named without a prefix. The .moc include
// that follows is needed because a class with Q_OBJECT is defined in a .cpp file, not in a header.
KIRRALO_TEST_MAIN(TestSaleDialogs)
} // namespace test_sale_dialogs
#include "test_sale_dialogs.moc"
