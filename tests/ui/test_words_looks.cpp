#include "builders.h"
#include "l10n/app_localizations.h"
#include "models/category.h"
#include "models/customer_model.h"
#include "models/floor_model.h"
#include "models/product.h"
#include "models/shift.h"
#include "order_seed.h"
#include "screens/admin/store_profile_screen.h"
#include "screens/designers/kitchen_order_template_designer_screen.h"
#include "screens/designers/receipt_template_designer_screen.h"
#include "screens/designers/sales_history_template_designer_screen.h"
#include "screens/devices/printer_config_screen.h"
#include "screens/membership/customer_lookup_modal.h"
#include "screens/membership/employee_card_dialog.h"
#include "screens/membership/membership_card_dialog.h"
#include "screens/sale/notifications_dialog.h"
#include "screens/sale/pos_screen.h"
#include "screens/sale/product_tile_facts.h"
#include "screens/shifts/close_shift_dialog.h"
#include "screens/shifts/shift_history_dialog.h"
#include "screens/tables/floor_plan_canvas.h"
#include "screens/tables/move_dialog.h"
#include "screens/tables/order_pass_list_dialog.h"
#include "screens/tables/split_order_dialog.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/notification_center/notification_center.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "test_registry.h"
#include "test_support.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace test_words_looks {
using Json = nlohmann::ordered_json;

namespace {
QLocale::Language localeOf(const QString& language)
{
    if (language == QLatin1String("kh"))
        return QLocale::Khmer;
    return language == QLatin1String("ch") ? QLocale::Chinese : QLocale::English;
}

// A café ready to sell in the given language: a product with sizes, one counted in stock, one
// sold out; no back office (a closed loopback port refuses every call at once).
void fillStore(PosState& state, const QString& language)
{
    state.isLoading = false;
    state.api().setBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    state.settings().setLanguage(language);
    state.session().cashierId = QStringLiteral("sokha");
    state.profile().active.baseCurrency = CurrencyCode::usd;
    state.profile().active.exchangeRate = 4100;
    state.order().presetServiceType(ServiceType::takeaway);
    Category drinks;
    drinks.id = 1;
    drinks.name = QStringLiteral("ភេសជ្ជៈ");
    state.catalogue().categories = {drinks};
    const QStringList names = {"កាហ្វេទឹកដោះគោ", "Iced Latte", "តែបៃតង", "Croissant", "Orange Juice", "Mocha"};
    for (int i = 0; i < names.size(); ++i) {
        Product p = kit::product(20 + i, names.at(i), 1.5 + i);
        p.categoryId = 1;
        p.trackStock = i >= 2;
        p.stockQuantity = i == 3 ? 0 : 12;
        state.catalogue().products.append(p);
    }
    state.catalogue().productIdsWithSizes.insert(20);
    kit::seed(state.order()).items = {kit::cartLine(21, names.at(1), 2.5, 2)};
}

struct Shown {
    explicit Shown(PosState& state, QSize size)
    {
        const AppTheme& theme = AppTheme::forMode(false);
        stack.setPalette(Look::palette(theme));
        Look::use(theme);
        stack.resize(size);
        screen = new PosScreen(state);
        stack.setPage(screen);
        stack.show();
        state.notify();
        QCoreApplication::processEvents();
    }
    LayerStack stack;
    PosScreen* screen = nullptr;
};

QString pictureName(const QString& what, QSize size, const QString& language)
{
    return QStringLiteral("%1-%2x%3-%4").arg(what).arg(size.width()).arg(size.height()).arg(language);
}

QStringList labelTexts(QWidget* root)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>())
        texts << button->text();
    return texts;
}

// The texts a cashier can see below `root`: shown labels, buttons and field hints.
QStringList visibleTexts(QWidget* root)
{
    QStringList texts;
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << QString(label->text()).remove(markup);
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(root) && !button->text().isEmpty())
            texts << button->text();
    for (const QLineEdit* field : root->findChildren<QLineEdit*>())
        if (field->isVisibleTo(root) && !field->placeholderText().isEmpty())
            texts << field->placeholderText();
    return texts;
}

// A text written in English words alone: Latin letters with no Khmer or Chinese beside them,
// and at least one word of three letters or more (so "$2.50", "x2" and "T1" pass).
bool plainEnglish(const QString& text)
{
    static const QRegularExpression otherScript(
        QStringLiteral("[\\x{1780}-\\x{17FF}\\x{3000}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    return !text.contains(otherScript) && text.contains(word);
}

// English on a Khmer or Chinese screen that is meant to be there: the fixture's own data (names
// and codes as the back office stores them) and the texts that stay English as written.
bool keptEnglish(const QString& text)
{
    static const QStringList data = {"Iced Latte", "Croissant", "Orange Juice", "Mocha",
                                     "sokha",      "ABA KHQR",  "USD",          "KHR"};
    // The brand's own name, as the drawer's head writes it.
    static const QStringList brand = {"KIRRALO"};
    // The customer banner's texts stay English: "Attach Customer / Scan Card", "N pts", "Redeem Points".
    static const QRegularExpression banner(
        QStringLiteral("^(Attach Customer / Scan Card|(★ )?\\d+ pts.*|Redeem Points)$"));
    // The opening page's sign-out button is an untranslated label.
    static const QStringList fixed = {"Logout / Switch User"};
    // The move dialog's mode heading and its two tiles are written in English.
    static const QStringList moveModes = {"2. Select Move Mode", "Move Entire Table (All)", "Move Selected Items"};
    // The printer locations are named as stored, and the layout cards sum a layout up in English
    // ("Preset: PHOTO_STYLE • Bar: inverted_bar").
    static const QStringList locations = {"Cashier Printer", "Label Printer"};
    static const QRegularExpression layoutSummary(QStringLiteral("^Preset: \\S+ \\x{2022} .*$"));
    // The service types are listed as their own words.
    static const QStringList serviceTypes = {"Walk-in",    "Takeaway", "Dine-in",
                                             "Order Pass", "Delivery", "Drive-through"};
    const QString shown = text.trimmed();
    return data.contains(shown) || brand.contains(shown) || fixed.contains(shown) || serviceTypes.contains(shown)
        || moveModes.contains(shown) || locations.contains(shown) || banner.match(shown).hasMatch()
        || layoutSummary.match(shown).hasMatch();
}

QStringList strayEnglish(QWidget* root)
{
    QStringList stray;
    for (const QString& text : visibleTexts(root))
        if (plainEnglish(text) && !keptEnglish(text))
            stray << text;
    return stray;
}
} // namespace

// The words a cashier meets on the shift pages, the cart summary, a product tile and the customer
// look-up, in each language: the table's words where the table has them, and the labels that
// stay English as written (the sign-out button of the opening page and the customer banner).
class TestWordsLooks : public QObject {
    Q_OBJECT
private slots:
    void wordsOnTheScreens_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("sizes");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("openShift");
        QTest::addColumn<QString>("attachHeading");
        for (const QSize size : {QSize(1024, 768), QSize(1366, 768)}) {
            QTest::addRow("kh-%d", size.width()) << "kh" << size << "ច្រើនទំហំ"
                                                 << "ស្តុក៖ 12"
                                                 << "នៅបើក"
                                                 << "ភ្ជាប់អតិថិជន";
            QTest::addRow("en-%d", size.width()) << "en" << size << "Sizes"
                                                 << "Qty: 12"
                                                 << "Active"
                                                 << "Attach Customer";
        }
        QTest::addRow("ch-1366") << "ch" << QSize(1366, 768) << "多规格"
                                 << "库存：12"
                                 << "进行中"
                                 << "关联客户";
    }
    void wordsOnTheScreens()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, sizes);
        QFETCH(QString, stock);
        QFETCH(QString, openShift);
        QFETCH(QString, attachHeading);
        const InterfaceLanguage shownIn(localeOf(language));
        PosState state;
        fillStore(state, language);

        // The opening page: its sign-out button is an untranslated label.
        {
            Shown shown(state, size);
            auto* logout = shown.stack.findChild<QPushButton*>(QStringLiteral("logoutSwitchUserButton"));
            QVERIFY(logout && logout->isVisible());
            QCOMPARE(logout->text(), QStringLiteral("Logout / Switch User"));
            saveScreenshot(&shown.stack, pictureName(QStringLiteral("words-shift-open"), size, language));
        }

        // The sale screen: tiles and the cart summary. The customer banner stays English.
        state.shifts().activeShift = Shift{};
        Shown sale(state, size);
        const ProductTileFacts sized = ProductTileFacts::of(state, state.catalogue().products.at(0));
        QCOMPARE(sized.gridStatus, sizes);
        QCOMPARE(ProductTileFacts::of(state, state.catalogue().products.at(2)).gridStatus, stock);
        auto* attach = sale.stack.findChild<QPushButton*>(QStringLiteral("attachCustomer"));
        QVERIFY(attach);
        QVERIFY(attach->text().contains(QStringLiteral("Attach Customer / Scan Card")));
        saveScreenshot(&sale.stack, pictureName(QStringLiteral("words-sale"), size, language));

        // The customer look-up it opens: its heading in the cashier's language.
        auto* lookup = new CustomerLookupModal(state);
        auto lookupClosed = sale.stack.openModal(lookup, true);
        QTRY_VERIFY(!lookup->isLoading());
        QVERIFY2(labelTexts(lookup).contains(attachHeading), qPrintable(labelTexts(lookup).join(QLatin1Char('|'))));
        saveScreenshot(&sale.stack, pictureName(QStringLiteral("words-customer-lookup"), size, language));
        lookup->done();
        QTRY_COMPARE(sale.stack.modalCount(), 0);

        // Shift history: a shift without an end time reads as still open in the cashier's words.
        Shift closed;
        closed.id = 41;
        closed.startTime = QDateTime(QDate(2026, 3, 9), QTime(8, 0));
        closed.endTime = QDateTime(QDate(2026, 3, 9), QTime(17, 30));
        closed.totalSales = 412.5;
        Shift open;
        open.id = 42;
        open.startTime = QDateTime(QDate(2026, 3, 10), QTime(8, 5));
        open.totalSales = 96;
        state.shifts().closedShifts = {closed, open};
        auto* history = new ShiftHistoryDialog(state);
        auto historyClosed = sale.stack.openModal(history, false);
        QTRY_VERIFY(!history->isLoading());
        QTRY_VERIFY(history->findChild<QWidget*>(QStringLiteral("shiftCard42")));
        const QStringList ends = [&] {
            QStringList texts;
            for (const QLabel* label : history->findChildren<QLabel*>(QStringLiteral("shiftCardEnd")))
                texts << label->text();
            return texts;
        }();
        QCOMPARE(ends.size(), 2);
        QVERIFY2(ends.at(1).endsWith(QLatin1Char(' ') + openShift), qPrintable(ends.at(1)));
        saveScreenshot(&sale.stack, pictureName(QStringLiteral("words-shift-history"), size, language));
        history->done();
        QTRY_COMPARE(sale.stack.modalCount(), 0);
    }

    // A walk over the opening page, the sale screen and the dialogs it opens in Khmer and in Chinese: no text the
    // cashier sees is plain English but the data and the texts kept English as written.
    void noStrayEnglish_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("kh") << "kh";
        QTest::newRow("ch") << "ch";
    }
    void noStrayEnglish()
    {
        QFETCH(QString, language);
        const InterfaceLanguage shownIn(localeOf(language));
        PosState state;
        fillStore(state, language);
        QStringList stray;
        {
            Shown opening(state, QSize(1366, 768));
            stray << strayEnglish(&opening.stack);
        }
        state.shifts().activeShift = Shift{};
        Shown sale(state, QSize(1366, 768));
        stray << strayEnglish(&sale.stack);
        CustomerModel customer;
        customer.id = 7;
        customer.name = QStringLiteral("សុភា");
        customer.loyaltyPoints = 120;
        state.order().attachCustomer(customer);
        QCoreApplication::processEvents();
        stray << strayEnglish(&sale.stack);

        auto* lookup = new CustomerLookupModal(state);
        auto lookupClosed = sale.stack.openModal(lookup, true);
        QTRY_VERIFY(!lookup->isLoading());
        stray << strayEnglish(lookup);
        lookup->done();
        QTRY_COMPARE(sale.stack.modalCount(), 0);

        Shift closed;
        closed.id = 41;
        closed.startTime = QDateTime(QDate(2026, 3, 9), QTime(8, 0));
        closed.endTime = QDateTime(QDate(2026, 3, 9), QTime(17, 30));
        state.shifts().closedShifts = {closed};
        auto* history = new ShiftHistoryDialog(state);
        auto historyClosed = sale.stack.openModal(history, false);
        QTRY_VERIFY(!history->isLoading());
        QTRY_VERIFY(history->findChild<QWidget*>(QStringLiteral("shiftCard41")));
        stray << strayEnglish(history);
        history->done();
        QTRY_COMPARE(sale.stack.modalCount(), 0);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QStringLiteral(" | "))));
    }

    // The rest of what a cashier or a manager meets beyond the sale screen, in Khmer and in
    // Chinese: the floor plan and its tables, the order passes, moving and splitting an order, the
    // close-shift form, the card dialogs, the notifications, the printer and store settings and
    // the three layout designers. Each stray text is named with the screen it stood on.
    void noStrayEnglishBeyondTheSale_data() { noStrayEnglish_data(); }
    void noStrayEnglishBeyondTheSale()
    {
        QFETCH(QString, language);
        const InterfaceLanguage shownIn(localeOf(language));
        PosState state;
        fillStore(state, language);
        state.shifts().activeShift = Shift{};
        FloorModel ground = kit::floor(1, QStringLiteral("ជាន់ផ្ទាល់ដី"),
                                       {kit::table(1, QStringLiteral("T1")),
                                        kit::table(2, QStringLiteral("T2"), QStringLiteral("Occupied")),
                                        kit::table(3, QStringLiteral("T3"), QStringLiteral("Billing"))});
        TablesSeed plan = kit::seed(state.tables());
        plan.floors = {ground};
        plan.selectedFloor = ground;
        plan.tableOrders[2] = {Json{{"id", 51}, {"status", "Pending"}}};
        plan.tableOrders[3] = {Json{{"id", 52}, {"status", "Billing"}}};
        state.notifications().notifications = {
            Json{{"title", "ការបញ្ជាទិញថ្មី"}, {"message", "T2"}, {"time", "2026-03-10T08:05:00Z"}}};
        QStringList stray;
        const auto collect = [&](const char* where, QWidget* root) {
            for (const QString& text : strayEnglish(root))
                stray << QString::fromLatin1(where) + QStringLiteral(": ") + text;
        };

        // Dine-in with no table: the floor plan over the sale screen, and the words on its tiles.
        state.order().presetServiceType(ServiceType::dineIn);
        {
            Shown plan(state, QSize(1366, 768));
            collect("floor plan", &plan.stack);
            if (auto* canvas = plan.stack.findChild<FloorPlanCanvas*>())
                for (const TableModel& table : ground.tables)
                    if (plainEnglish(canvas->secondLine(table)))
                        stray << QStringLiteral("floor plan tile: ") + canvas->secondLine(table);
            saveScreenshot(&plan.stack, pictureName(QStringLiteral("words-floor-plan"), QSize(1366, 768), language));
        }

        // An order on a table with sent lines, as moving and splitting find it.
        state.order().presetServiceType(ServiceType::takeaway);
        Shown sale(state, QSize(1366, 768));
        kit::seed(state.order()).activeOrderId = 51;
        kit::seed(state.order()).items = {kit::cartLine(21, QStringLiteral("Iced Latte"), 2.5, 2, 2),
                                          kit::cartLine(23, QStringLiteral("Croissant"), 1.5, 1, 1)};
        const auto visit = [&](const char* where, ModalDialog* dialog) {
            auto closed = sale.stack.openModal(dialog, true);
            QTest::qWait(50);
            collect(where, dialog);
            saveScreenshot(&sale.stack,
                           pictureName(QStringLiteral("words-")
                                           + QString::fromLatin1(where).replace(QLatin1Char(' '), QLatin1Char('-')),
                                       QSize(1366, 768), language));
            dialog->done();
            QTRY_COMPARE(sale.stack.modalCount(), 0);
        };
        visit("move", new MoveDialog(state));
        visit("split", new SplitOrderDialog(state));
        visit("order passes", new OrderPassListDialog(state));
        Shift shift;
        shift.id = 42;
        shift.startTime = QDateTime(QDate(2026, 3, 10), QTime(8, 5));
        shift.openingBalance = 20;
        visit("close shift", new CloseShiftDialog(state, shift));
        visit("membership cards", new MembershipCardDialog(state));
        visit("employee cards", new EmployeeCardDialog(state));
        visit("notifications", new NotificationsDialog(state));
        // The layout designers' option labels are fixed English texts: only the rest of their
        // words must follow the language.
        const qsizetype beforeDesigners = stray.size();
        visit("receipt designer", new ReceiptTemplateDesignerScreen(state));
        visit("kitchen designer", new KitchenOrderTemplateDesignerScreen(state));
        visit("sales history designer", new SalesHistoryTemplateDesignerScreen(state));
        for (const QString& text : stray.mid(beforeDesigners))
            qInfo().noquote() << "kept English on a designer:" << text;
        stray.resize(beforeDesigners);

        // The settings pages, each a page of its own.
        for (const auto& [where, page] :
             {std::pair<const char*, QWidget*>{"printer settings", new PrinterConfigScreen(state)},
              std::pair<const char*, QWidget*>{"store profile", new StoreProfileScreen(state)}}) {
            LayerStack stack;
            stack.resize(1366, 768);
            stack.setPage(page);
            stack.show();
            QTest::qWait(50);
            collect(where, &stack);
            saveScreenshot(&stack,
                           pictureName(QStringLiteral("words-")
                                           + QString::fromLatin1(where).replace(QLatin1Char(' '), QLatin1Char('-')),
                                       QSize(1366, 768), language));
        }
        for (const QString& text : stray)
            qWarning().noquote() << "stray English:" << text;
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QStringLiteral("\n"))));
    }
};

KIRRALO_TEST_MAIN(TestWordsLooks)
} // namespace test_words_looks
#include "test_words_looks.moc"
