#include "builders.h"
#include "counter_day.h"
#include "ink_pixels.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "models/discount_type.h"
#include "root/my_app.h"
#include "screens/cart/cart_lines_list.h"
#include "screens/checkout/checkout_dialog.h"
#include "screens/checkout/payment_success_dialog.h"
#include "screens/sale/pos_screen.h"
#include "screens/sale/product_grid.h"
#include "screens/signin/client_code_screen.h"
#include "screens/signin/login_screen.h"
#include "screens/tables/floor_plan_canvas.h"
#include "services/api_service.h"
#include "shell/app_fonts.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>
#include <algorithm>

namespace test_keyboard_day {

// A business day at the counter by a cashier without a touch screen or a mouse: every step is a
// key pressed where the keyboard is (Tab to reach a control, arrows to move in a list, Enter to
// choose or confirm, Esc to leave), through the real root view at the till's window against the stand-in
// back office. What the day leaves is read in the back office's records.
namespace {
using Json = nlohmann::ordered_json;

// A helper's failed check ends the day there: later steps would only fail for it.
#define STEP(...)                                                                                                      \
    do {                                                                                                               \
        __VA_ARGS__;                                                                                                   \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// What has the keyboard, for a failure's message.
QString focusName()
{
    if (!QApplication::activeWindow())
        return QStringLiteral("(no active window)");
    QWidget* at = QApplication::focusWidget();
    return at ? at->objectName() + QLatin1Char('(') + QLatin1String(at->metaObject()->className()) + QLatin1Char(')')
              : QStringLiteral("(nothing)");
}

// One key where the keyboard is, as a keyboard delivers it: after what the last key started has
// been handled, as a person's next key comes.
void key(Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QCoreApplication::processEvents();
    QWidget* at = QApplication::focusWidget();
    QVERIFY2(at, "nothing has the keyboard");
    QTest::keyClick(at, pressed, modifiers);
}

// Text typed where the keyboard is.
void type(const QString& typed)
{
    QCoreApplication::processEvents();
    QWidget* at = QApplication::focusWidget();
    QVERIFY2(at, "nothing has the keyboard");
    QTest::keyClicks(at, typed);
}

bool focusIs(const QString& name)
{
    QWidget* at = QApplication::focusWidget();
    return at && at->objectName() == name;
}

// Tab (or Backtab) until the control named `name` has the keyboard; a cashier gives up after a
// screen's worth of Tabs.
void tabTo(const QString& name, Qt::Key way = Qt::Key_Tab)
{
    for (int i = 0; i < 80 && !focusIs(name); ++i)
        STEP(key(way));
    QVERIFY2(focusIs(name),
             qPrintable(QStringLiteral("Tab never reached %1; the keyboard is on %2").arg(name, focusName())));
}

// Tab until the button named `button` of the sales history's card `card` has the keyboard.
void tabToButtonOfCard(QWidget* sheet, const QString& card, const QString& button)
{
    const auto there = [&] { return focusIs(button) && named(sheet, card)->isAncestorOf(QApplication::focusWidget()); };
    for (int i = 0; i < 80 && !there(); ++i)
        STEP(key(Qt::Key_Tab));
    QVERIFY2(there(),
             qPrintable(QStringLiteral("Tab never reached %1 of %2; it is on %3").arg(button, card, focusName())));
}

// Waits for the control named `name` to have the keyboard by itself.
void waitForFocus(const QString& name)
{
    QVERIFY2(QTest::qWaitFor([&] { return focusIs(name); }, 10000),
             qPrintable(QStringLiteral("%1 never took the keyboard; it is on %2").arg(name, focusName())));
}

// Whether the control that has the keyboard shows it: the kit's ring over it, or its own.
bool ringShown()
{
    QWidget* at = QApplication::focusWidget();
    if (!at || !(at->focusPolicy() & Qt::TabFocus))
        return false;
    if (at->property("lookOwnRing").toBool())
        return true;
    const QList<QWidget*> rings = at->findChildren<QWidget*>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly);
    return std::any_of(rings.cbegin(), rings.cend(), [](const QWidget* ring) { return ring->isVisible(); });
}

// How far (the sum of the three channels) a pixel of a control changes when it wears the ring: the
// ring seen from a step away, not a faint box in a shade of the control's own colour.
constexpr int ringContrast = 150;

// What shows of a control in its layer of the window (the page, or its dialog): one covered by
// another part of it (the floor plan over the sale layout) or cut by its pane shows as little of a
// ring as it shows of itself. The notices above the layers come and go on their own time, and are
// left out. Null when the control went while the events ran: a refresh may make it anew.
QImage pictureOf(const QPointer<QWidget>& widget)
{
    QCoreApplication::processEvents();
    if (!widget)
        return {};
    QWidget* layer = widget;
    while (layer->parentWidget() && !qobject_cast<LayerStack*>(layer->parentWidget()))
        layer = layer->parentWidget();
    return layer->grab(QRect(widget->mapTo(layer, QPoint()), widget->size()).intersected(layer->rect())).toImage();
}

// Tab once round what is in front (the screen, or the dialog on top) from where the keyboard is:
// at every stop the control that has it shows so, its picture differing from the one it has once
// the keyboard has moved on (a plan's table or a cart line's button by the ring moving within the
// control). The keyboard ends where it started. Controls are known by name: a refresh may make a
// row of chips anew under the keyboard. Just opened by a key, a dialog has the keyboard on a
// control that shows it at once; else one that holds the keyboard itself is no stop, and the round
// starts at its first control.
enum class Round { fromHere, justOpened };
void ringsAtEveryStop(const QString& where, Round round = Round::fromHere)
{
    QVERIFY2(QApplication::focusWidget(), qPrintable(where + QStringLiteral(": nothing has the keyboard")));
    if (!(QApplication::focusWidget()->focusPolicy() & Qt::TabFocus)) {
        QVERIFY2(round == Round::fromHere,
                 qPrintable(QStringLiteral("%1 opened with the keyboard on no control: %2").arg(where, focusName())));
        STEP(key(Qt::Key_Tab));
    }
    const QString start = focusName();
    bool left = false;
    for (int stop = 0; stop < 200; ++stop) {
        const QPointer<QWidget> at = QApplication::focusWidget();
        const QString name = focusName();
        const QImage focused = pictureOf(at);
        STEP(key(Qt::Key_Tab));
        const bool moved = focusName() != name;
        const QImage after = pictureOf(at);
        if (!focused.isNull() && !after.isNull()) { // else made anew by a refresh: nothing to compare
            // Counted only where the colour changes as much as a ring's does: a faint box is no ring.
            const int differing = differingPixels(focused, after, ringContrast);
            if (!moved && differing == 0)
                return; // the only stop: nothing to tell it from
            QVERIFY2(differing >= 20,
                     qPrintable(QStringLiteral("%1: %2 has the keyboard and shows nothing of it").arg(where, name)));
        }
        if (focusName() != start)
            left = true;
        else if (left)
            return;
    }
    QFAIL(qPrintable(where + QStringLiteral(": Tab never came round")));
}
} // namespace

class TestKeyboardDay : public QObject {
    Q_OBJECT
    IntegrationFixture m_env{{.printers = 1}};
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_printer = m_env.printer();

    std::unique_ptr<MyApp> m_app;
    PosState* m_state = nullptr; // read to wait for the back office's answers, never driven

    MyApp& app() { return *m_app; }
    QWidget* top() { return app().layers()->topModal(); }
    bool topIs(const char* name) { return top() && top()->objectName() == QLatin1String(name); }
    PosScreen* screen() { return qobject_cast<PosScreen*>(app().layers()->page()); }
    QString m_lookTag; // the row's language and window, in the pictures' names
    void picture(const QString& name) { saveScreenshot(&app(), name + QLatin1Char('-') + m_lookTag); }

    Json records(const char* kind) { return m_backoffice.data()[kind]; }
    Json orderWithNumber(const QString& number)
    {
        for (const Json& order : records("orders"))
            if (recordText(order.value("orderNumber", Json())) == number)
                return order;
        return {};
    }
    Json orderWithId(int id)
    {
        for (const Json& order : records("orders"))
            if (recordId(order.value("id", Json())) == id)
                return order;
        return {};
    }
    QList<int> openOrdersOn(int tableId)
    {
        QList<int> ids;
        for (const Json& order : records("orders"))
            if (recordId(order.value("tableId", Json())) == tableId && order.value("status", Json()) != Json("Invoice")
                && order.value("status", Json()) != Json("Voided"))
                ids << recordId(order["id"]);
        return ids;
    }

    // Each add pushes the order and the hub's echo of it reloads the cart: let both end.
    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->order().isSyncingOrder() && !m_state->order().isLoadingOrder(), 15000);
    }

    // The service type from its drop-down: Tab to it, open it, the arrows to the type, Enter.
    void chooseServiceType(const QString& type)
    {
        STEP(settle());
        // While Dine-in waits for a table the floor plan covers the chooser: Esc on it leaves it first.
        if (auto* plan = screen()->findChild<FloorPlanCanvas*>(); plan && plan->isVisible()) {
            for (int i = 0; i < 80 && !plan->hasFocus(); ++i)
                STEP(key(Qt::Key_Tab));
            QVERIFY2(plan->hasFocus(), qPrintable(focusName()));
            STEP(key(Qt::Key_Escape));
            QTRY_VERIFY(!plan->isVisible());
            STEP(settle());
        }
        STEP(tabTo(QStringLiteral("serviceTypeChooser")));
        picture(QStringLiteral("keys_service_type"));
        auto* chooser = qobject_cast<QComboBox*>(QApplication::focusWidget());
        STEP(key(Qt::Key_Space));
        QTRY_VERIFY(chooser->view()->isVisible());
        const int wanted = chooser->findText(type);
        QVERIFY(wanted >= 0);
        for (int i = 0; i < 6 && chooser->view()->currentIndex().row() != wanted; ++i)
            STEP(key(chooser->view()->currentIndex().row() < wanted ? Qt::Key_Down : Qt::Key_Up));
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY(!chooser->view()->isVisible());
        // A desktop hands the window its activation back when the open list closes; the
        // offscreen platform leaves no window active.
        QTest::qWait(0);
        if (!app().isActiveWindow()) {
            app().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&app()));
        }
        QTRY_COMPARE(toText(m_state->order().serviceType()), type);
        STEP(settle());
    }

    // A product from the catalogue: Tab to its category, Enter; Tab into the tiles, the arrows
    // to the product, Enter.
    void addProduct(int categoryId, int productId)
    {
        STEP(settle());
        STEP(tabTo(QStringLiteral("category_%1").arg(categoryId)));
        picture(QStringLiteral("keys_category"));
        STEP(key(Qt::Key_Return));
        STEP(tabTo(QStringLiteral("productTiles")));
        auto* tiles = qobject_cast<QListView*>(QApplication::focusWidget());
        ProductGrid* grid = screen()->productGrid();
        const QList<Product> shown = grid->shownProducts();
        const auto wanted =
            std::find_if(shown.begin(), shown.end(), [&](const Product& p) { return p.id == productId; });
        QVERIFY(wanted != shown.end());
        const int row = int(wanted - shown.begin());
        const auto productAt = [&] {
            return tiles->currentIndex().isValid() ? shown.at(tiles->currentIndex().row()).id : 0;
        };
        if (!tiles->currentIndex().isValid())
            STEP(key(Qt::Key_Right));
        for (int i = 0; i < 40 && productAt() != productId; ++i)
            STEP(key(tiles->currentIndex().row() < row ? Qt::Key_Right : Qt::Key_Left));
        QVERIFY2(productAt() == productId, "the arrows never reached the product");
        const int lines = m_state->order().items().size();
        STEP(key(Qt::Key_Return));
        if (m_state->order().items().size() == lines && !topIs("customizationDialog"))
            QTRY_VERIFY(m_state->order().items().size() > lines || topIs("customizationDialog"));
    }

    // A table on the floor plan, which takes the keyboard when it shows: Tab (round the screen
    // if need be) until the keyboard is on the table, then Enter.
    void chooseTable(int tableId)
    {
        auto* plan = screen()->findChild<FloorPlanCanvas*>();
        QTRY_VERIFY(plan && plan->isVisible() && plan->tileRect(tableId).has_value());
        QTRY_VERIFY(plan->hasFocus());
        for (int i = 0; i < 80 && !(plan->hasFocus() && plan->keyboardTableId() == tableId); ++i)
            STEP(key(Qt::Key_Tab));
        QVERIFY2(plan->hasFocus() && plan->keyboardTableId() == tableId, qPrintable(focusName()));
        STEP(key(Qt::Key_Return));
    }

    // A button of the sale screen, by Tab and Enter.
    void pressByKeys(const QString& name)
    {
        STEP(tabTo(name));
        picture(QStringLiteral("keys_") + name);
        STEP(key(Qt::Key_Return));
    }

    // Tab until the keyboard is on part `part` of the cart's line `line`.
    void tabToLinePart(int line, CartLinesList::Part part)
    {
        const QPair<int, CartLinesList::Part> wanted{line, part};
        const auto there = [&] {
            auto* lines = qobject_cast<CartLinesList*>(QApplication::focusWidget());
            return lines && lines->keyboardPart() == wanted;
        };
        for (int i = 0; i < 80 && !there(); ++i)
            STEP(key(Qt::Key_Tab));
        QVERIFY2(there(), qPrintable(focusName()));
    }

    // In an open discount dialog: the percent tab by Space, `percent` typed, Enter applies it (a
    // supervisor's PIN first where the cashier may not).
    void discountByKeys(const QString& percent)
    {
        STEP(tabTo(QStringLiteral("tabPercent")));
        STEP(key(Qt::Key_Space));
        STEP(type(percent));
        QTRY_COMPARE(named<QLabel>(top(), QStringLiteral("keypadEntry"))->text(), percent + QLatin1Char('%'));
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY(app().layers()->modalCount() == 0 || topIs("supervisorPinDialog"));
        if (topIs("supervisorPinDialog")) {
            STEP(type(QStringLiteral("5555")));
            STEP(key(Qt::Key_Return));
        }
        QTRY_COMPARE_WITH_TIMEOUT(app().layers()->modalCount(), 0, 15000);
    }

    // The store wants every line sent to the kitchen before a bill or the checkout.
    void sendToKitchen()
    {
        STEP(settle());
        QVERIFY(m_state->order().hasKitchenChanges());
        STEP(pressByKeys(QStringLiteral("sendToKitchen")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->order().hasKitchenChanges(), 15000);
        STEP(settle());
    }

    // Checkout by keys; the cash field holds the total, so Enter pays it.
    void payCashByKeys()
    {
        STEP(settle());
        if (m_state->order().hasKitchenChanges())
            STEP(sendToKitchen());
        STEP(pressByKeys(QStringLiteral("checkout")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<CheckoutDialog*>(top()), 10000);
        STEP(key(Qt::Key_Return));
    }

    // The keys are on the dialog on top, on a control that shows it: by the ring, or an entry by
    // its own frame.
    bool keysShownOnTop()
    {
        QWidget* at = QApplication::focusWidget();
        if (!at || !top() || !top()->isAncestorOf(at))
            return false;
        return ringShown() || qobject_cast<QLineEdit*>(at) || qobject_cast<QAbstractSpinBox*>(at)
            || qobject_cast<QComboBox*>(at) || qobject_cast<QTextEdit*>(at) || qobject_cast<QPlainTextEdit*>(at);
    }

    bool onTenders()
    {
        QWidget* at = QApplication::focusWidget();
        return at && at->objectName().startsWith(QLatin1String("tender_"));
    }
    bool onQuickCash()
    {
        QWidget* at = QApplication::focusWidget();
        return at && at->objectName().startsWith(QLatin1String("quickCash_"));
    }
    CheckoutEntry::Field activeField() { return qobject_cast<CheckoutDialog*>(top())->entry().activeField(); }

    // In an open checkout on cash, Tab goes round the dollars, the riel, the quick amounts and
    // the tenders, each showing where the keys are; Backtab goes back, from the dollars to their
    // own quick amounts. A quick amount by Enter is taken, and the keyboard is back in the
    // field, where Enter pays.
    void cashRoundByKeys()
    {
        using Field = CheckoutEntry::Field;
        QTRY_VERIFY(focusIs(QStringLiteral("checkoutDialog")));
        QCOMPARE(activeField(), Field::cashUsd);
        STEP(key(Qt::Key_Tab));
        QVERIFY2(focusIs(QStringLiteral("checkoutDialog")), qPrintable(focusName()));
        QCOMPARE(activeField(), Field::cashKhr);
        STEP(key(Qt::Key_Tab));
        QVERIFY2(onQuickCash() && ringShown(), qPrintable(focusName()));
        picture(QStringLiteral("keys_quick_cash_riel"));
        STEP(key(Qt::Key_Tab));
        QVERIFY2(onTenders() && ringShown(), qPrintable(focusName()));
        picture(QStringLiteral("keys_tenders"));
        STEP(key(Qt::Key_Tab));
        QVERIFY2(focusIs(QStringLiteral("checkoutDialog")), qPrintable(focusName()));
        QCOMPARE(activeField(), Field::cashUsd);
        STEP(key(Qt::Key_Backtab));
        QVERIFY2(onTenders(), qPrintable(focusName()));
        STEP(key(Qt::Key_Backtab));
        QVERIFY2(onQuickCash(), qPrintable(focusName()));
        QCOMPARE(activeField(), Field::cashUsd);
        STEP(key(Qt::Key_Right));
        QVERIFY2(onQuickCash() && ringShown(), qPrintable(focusName()));
        picture(QStringLiteral("keys_quick_cash"));
        STEP(key(Qt::Key_Return));
        QVERIFY2(focusIs(QStringLiteral("checkoutDialog")), qPrintable(focusName()));
        QVERIFY(m_state->checkout().cashReceivedUsd() > 0);
        QVERIFY(m_state->checkout().canProceed());
    }

    // Checkout by keys with the tender named `tender`: Tab to the tender row, the arrows to the
    // tender, Enter chooses it; `reference` is typed where the tender asks one; Enter pays.
    void payByKeysWith(const QString& tender, const QString& reference = QString())
    {
        STEP(settle());
        STEP(pressByKeys(QStringLiteral("checkout")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<CheckoutDialog*>(top()), 10000);
        QTRY_VERIFY(focusIs(QStringLiteral("checkoutDialog")));
        for (int i = 0; i < 8 && !onTenders(); ++i)
            STEP(key(Qt::Key_Tab));
        QVERIFY2(onTenders() && ringShown(), qPrintable(focusName()));
        const QString wanted = QStringLiteral("tender_") + tender;
        for (int i = 0; i < 8 && !focusIs(wanted); ++i)
            STEP(key(Qt::Key_Right));
        QVERIFY2(focusIs(wanted) && ringShown(), qPrintable(focusName()));
        picture(QStringLiteral("keys_tender_") + tender.left(4));
        STEP(key(Qt::Key_Return));
        QTRY_COMPARE(m_state->checkout().paymentMethod().text(), tender);
        QVERIFY2(focusIs(QStringLiteral("checkoutDialog")), qPrintable(focusName()));
        if (!reference.isEmpty()) {
            QVERIFY(!m_state->checkout().canProceed());
            STEP(type(reference));
        }
        QTRY_VERIFY(m_state->checkout().canProceed());
        STEP(key(Qt::Key_Return));
    }

    // The success dialog's order number; Enter closes it.
    QString finishSale()
    {
        if (!QTest::qWaitFor([&] { return qobject_cast<PaymentSuccessDialog*>(top()) != nullptr; }, 20000))
            return QStringLiteral("(no success dialog)");
        const QString number = named<QLabel>(top(), QStringLiteral("paidOrderNumber"))->text();
        if (!QTest::qWaitFor([&] { return focusIs(QStringLiteral("paidDone")); }, 5000))
            return QStringLiteral("(Done never had the keyboard)");
        key(Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return app().layers()->modalCount() == 0; }, 10000))
            return QStringLiteral("(the success dialog stayed)");
        return number;
    }

    // The drawer's rows by Enter, top to bottom, but the shift's close, which ends the day: each
    // opens what it names (after a supervisor's PIN where the cashier may not), and Esc leaves
    // it; the drawer keeps the keyboard while it is open, its language chooser too.
    void everyDrawerRowByEnter()
    {
        QTRY_COMPARE(app().layers()->modalCount(), 0);
        STEP(pressByKeys(QStringLiteral("saleLogo")));
        QTRY_VERIFY(topIs("drawerMenu"));
        QWidget* drawer = top();
        QList<QAbstractButton*> buttons;
        for (QAbstractButton* button : drawer->findChildren<QAbstractButton*>())
            if (button->objectName().startsWith(QLatin1String("drawer")) && button->isVisibleTo(drawer))
                buttons << button;
        std::sort(buttons.begin(), buttons.end(), [&](QWidget* a, QWidget* b) {
            return a->mapTo(drawer, QPoint()).y() < b->mapTo(drawer, QPoint()).y();
        });
        QStringList rows;
        for (QAbstractButton* button : buttons)
            if (button->objectName() != QLatin1String("drawerCloseShift"))
                rows << button->objectName();
        QVERIFY2(rows.size() >= 15, qPrintable(rows.join(QLatin1Char(' '))));
        STEP(ringsAtEveryStop(QStringLiteral("the drawer"), Round::justOpened));

        // The language chooser: Enter opens its menu on the language in use, Esc shuts it, and the
        // keyboard is back on the chooser.
        STEP(tabTo(QStringLiteral("languageButton")));
        STEP(key(Qt::Key_Return));
        const auto onRow = [] {
            return QApplication::focusWidget()
                && QApplication::focusWidget()->objectName().startsWith(QLatin1String("languageRow_"));
        };
        QTRY_VERIFY2(onRow(), qPrintable(focusName()));
        const QString inUse = QApplication::focusWidget()->objectName();
        QVERIFY(inUse.endsWith(m_state->settings().selectedLanguage.left(2)));
        STEP(key(Qt::Key_Down));
        QVERIFY2(onRow() && !focusIs(inUse), qPrintable(focusName()));
        const QString moved = QApplication::focusWidget()->objectName();
        picture(QStringLiteral("keys_language_menu"));
        // A store change (a shift's refresh, the live link) rebuilds the drawer under the open
        // menu: it stays open on its row, and Esc still brings the keyboard back to the chooser.
        STEP(rebuiltByAStoreChange(drawer));
        QVERIFY2(focusIs(moved), qPrintable(focusName()));
        STEP(key(Qt::Key_Escape));
        QTRY_VERIFY(focusIs(QStringLiteral("languageButton")));
        // A store change rebuilds the rows under the keyboard: it stays on its row.
        STEP(tabTo(QStringLiteral("drawerSalesHistory")));
        STEP(rebuiltByAStoreChange(drawer));
        QVERIFY2(focusIs(QStringLiteral("drawerSalesHistory")) && drawer->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(focusName()));
        STEP(key(Qt::Key_Escape));
        QTRY_COMPARE(app().layers()->modalCount(), 0);

        for (const QString& row : std::as_const(rows)) {
            const bool dark = m_state->settings().isDarkMode;
            const int printed = m_printer.settledJobCount();
            STEP(openDrawerRow(row));
            // A row the cashier may not open asks for a supervisor's PIN first.
            const auto answered = [&] {
                if (topIs("supervisorPinDialog"))
                    return true;
                if (row == QLatin1String("drawerTheme"))
                    return m_state->settings().isDarkMode != dark;
                if (row == QLatin1String("drawerCashDrawer"))
                    return m_printer.settledJobCount() > printed;
                if (row == QLatin1String("drawerLockout"))
                    return qobject_cast<LoginScreen*>(app().layers()->page()) != nullptr;
                return top() && !topIs("drawerMenu");
            };
            QVERIFY2(QTest::qWaitFor(answered, 20000), qPrintable(row + QStringLiteral(" did nothing")));
            if (topIs("supervisorPinDialog")) {
                STEP(type(QStringLiteral("5555")));
                STEP(key(Qt::Key_Return));
                QTRY_VERIFY(!topIs("supervisorPinDialog"));
            }
            if (row == QLatin1String("drawerTheme")) {
                QTRY_COMPARE(m_state->settings().isDarkMode, !dark);
                m_state->settings().toggleTheme(); // the day goes on in its own theme
                continue;
            }
            if (row == QLatin1String("drawerCashDrawer")) {
                QVERIFY2(m_printer.waitForJobs(printed + 1, 20000), "the cash drawer did not open");
                continue;
            }
            if (row == QLatin1String("drawerLockout")) {
                QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginScreen*>(app().layers()->page()), 15000);
                STEP(type(QStringLiteral("1234")));
                QTRY_VERIFY_WITH_TIMEOUT(screen() && screen()->route() == PosScreen::Route::sale, 15000);
                continue;
            }
            QVERIFY2(QTest::qWaitFor([&] { return top() && !topIs("drawerMenu"); }, 15000),
                     qPrintable(row + QStringLiteral(" opened nothing")));
            picture(QStringLiteral("keys_opened_") + row);
            // Opened by a key, it shows at once where the keys are.
            QTRY_VERIFY2(keysShownOnTop(), qPrintable(row + QStringLiteral(": ") + focusName()));
            for (int i = 0; i < 3 && app().layers()->modalCount() > 0; ++i) {
                const int open = app().layers()->modalCount();
                STEP(key(Qt::Key_Escape));
                QTest::qWaitFor([&] { return app().layers()->modalCount() < open; }, 5000);
            }
            QVERIFY2(QTest::qWaitFor([&] { return app().layers()->modalCount() == 0; }, 5000),
                     qPrintable(QStringLiteral("Esc did not leave what %1 opened: %2 is on top")
                                    .arg(row, top() ? top()->objectName() : QString())));
        }
    }

    // A store change, and the drawer's rebuild it brings once its rows are gone.
    void rebuiltByAStoreChange(QWidget* drawer)
    {
        QPointer<QWidget> rows;
        for (QWidget* content : drawer->findChildren<QWidget*>(QStringLiteral("drawerContent")))
            if (content->isVisible())
                rows = content;
        QVERIFY(rows);
        m_state->notify();
        QTRY_VERIFY(!rows || !rows->isVisible());
    }

    // The drawer from the sale screen's logo, then one of its rows, by Tab and Enter.
    void openDrawerRow(const QString& row)
    {
        QTRY_COMPARE(app().layers()->modalCount(), 0);
        STEP(pressByKeys(QStringLiteral("saleLogo")));
        QTRY_VERIFY(topIs("drawerMenu"));
        STEP(tabTo(row));
        picture(QStringLiteral("keys_") + row);
        STEP(key(Qt::Key_Return));
    }

private slots:
    void initTestCase()
    {
        AppFonts::registerBundledFonts();
        ToastService::instance()->setLeaveDurationForTesting(0);
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    // The day in Khmer at the wide till window; in English and at 1024x768 too when pictures are
    // asked for (KIRRALO_SCREENSHOTS), for a person to look at the rings in either language and
    // window.
    void keyboardDay_data() { addTillWindowRows(); }
    void keyboardDay()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        if ((language != QLatin1String("kh") || size != QSize(1366, 768))
            && qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("the other languages and windows are walked when pictures are asked for");
        const LookRow row(language, false, size);
        m_lookTag = row.tag;
        QVERIFY(m_env.prepare());
        const size_t shiftsBefore = records("shifts").size(); // an earlier row's day closed its own
        // One virtual printer takes the receipts and the bar's tickets.
        installCounterDay(m_env,
                          {kit::networkPrinter(QStringLiteral("Cashier Printer"), m_printer.port()),
                           kit::networkPrinter(QStringLiteral("Bar"), m_printer.port())});
        m_app = std::make_unique<MyApp>(new PosState(PosState::Options{true, false, m_env.storeDir(), false}));
        m_state = &app().state();
        m_state->settings().setLanguage(AppLocalizations::normalizeLanguageCode(language));
        app().resize(size);
        app().show();
        app().activateWindow(); // an X display with no window manager activates nothing itself
        QVERIFY(QTest::qWaitForWindowActive(&app()));

        // Sign in: the client code, the branch, the PIN.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ClientCodeScreen*>(app().layers()->page()), 15000);
        auto* setup = qobject_cast<ClientCodeScreen*>(app().layers()->page());
        STEP(waitForFocus(QStringLiteral("clientCodeInput")));
        // Tab goes round the page's controls, never to the page itself.
        for (int i = 0; i < 20; ++i) {
            STEP(key(Qt::Key_Tab));
            QVERIFY2(!qobject_cast<QAbstractScrollArea*>(QApplication::focusWidget()), qPrintable(focusName()));
            if (focusIs(QStringLiteral("clientCodeInput")))
                break;
        }
        QVERIFY2(focusIs(QStringLiteral("clientCodeInput")), qPrintable(focusName()));
        STEP(type(QStringLiteral("demo")));
        // Continue by Enter on its ring, as Space would.
        STEP(tabTo(QStringLiteral("continueButton")));
        QVERIFY(ringShown());
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(setup->isBranchStep(), 15000);
        QTRY_VERIFY(QApplication::focusWidget() && setup->isAncestorOf(QApplication::focusWidget()));
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginScreen*>(app().layers()->page()), 15000);
        // The PIN page takes the digits, yet Tab never rings the whole window.
        QWidget* pinPage = app().layers()->page();
        for (int i = 0; i < 4; ++i) {
            STEP(key(Qt::Key_Tab));
            QVERIFY2(QApplication::focusWidget() != pinPage || !ringShown(), qPrintable(focusName()));
        }
        STEP(type(QStringLiteral("1234")));
        QTRY_VERIFY_WITH_TIMEOUT(screen(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(screen()->route() != PosScreen::Route::loading, 15000);

        // The shift opens with $20 in the drawer: the field has the keyboard, Enter opens.
        QCOMPARE(screen()->route(), PosScreen::Route::shiftOpening);
        STEP(waitForFocus(QStringLiteral("openingUsdInput")));
        picture(QStringLiteral("keys_shift_opening"));
        STEP(type(QStringLiteral("20")));
        STEP(key(Qt::Key_Return));
        QTRY_COMPARE_WITH_TIMEOUT(screen()->route(), PosScreen::Route::sale, 15000);
        STEP(settle());
        const Json shifts = records("shifts");
        QCOMPARE(shifts.size(), shiftsBefore + 1);
        const int shiftId = recordId(shifts.back()["id"]);
        QCOMPARE(shifts.back()["openingBalance"].get<double>(), 20.0);

        // A takeaway sale: a product with options (Enter adds it as chosen), a plain one; the
        // checkout is opened and left once with Esc, then paid in cash with Enter.
        STEP(chooseServiceType(QStringLiteral("Takeaway")));
        STEP(addProduct(1, 1));
        QTRY_VERIFY(topIs("customizationDialog"));
        STEP(ringsAtEveryStop(QStringLiteral("the options"), Round::justOpened));
        STEP(tabTo(QStringLiteral("customAdd")));
        STEP(key(Qt::Key_Return));
        QTRY_COMPARE(m_state->order().items().size(), 1);
        STEP(addProduct(4, 16));
        QTRY_COMPARE(m_state->order().items().size(), 2);
        STEP(settle());
        STEP(ringsAtEveryStop(QStringLiteral("the sale screen")));
        // A cart line's buttons are Tab stops: + on the second line adds one.
        STEP(tabToLinePart(1, CartLinesList::Part::plus));
        picture(QStringLiteral("keys_cart_plus"));
        STEP(key(Qt::Key_Return));
        QTRY_COMPARE(m_state->order().items().at(1).quantity, 2.0);
        STEP(settle());
        // The first line's % by Space: 10 typed on the percent tab, Enter applies it. Opened again
        // by Enter, what is typed is left with Esc.
        STEP(tabToLinePart(0, CartLinesList::Part::discount));
        STEP(key(Qt::Key_Space));
        QTRY_VERIFY(topIs("itemDiscountDialog"));
        picture(QStringLiteral("keys_line_discount"));
        STEP(ringsAtEveryStop(QStringLiteral("the line's discount"), Round::justOpened));
        STEP(discountByKeys(QStringLiteral("10")));
        QTRY_COMPARE(m_state->order().items().at(0).discountValue, 10.0);
        QCOMPARE(m_state->order().items().at(0).discountKind(), DiscountType::percentage);
        STEP(settle());
        STEP(tabToLinePart(0, CartLinesList::Part::discount));
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY(topIs("itemDiscountDialog"));
        STEP(type(QStringLiteral("25")));
        STEP(key(Qt::Key_Escape));
        QTRY_COMPARE(app().layers()->modalCount(), 0);
        QCOMPARE(m_state->order().items().at(0).discountValue, 10.0);
        // The order's % in the summary by Enter: left with Esc, then 5 % by keys.
        STEP(pressByKeys(QStringLiteral("editOrderDiscount")));
        QTRY_VERIFY(topIs("orderDiscountDialog"));
        STEP(ringsAtEveryStop(QStringLiteral("the order's discount"), Round::justOpened));
        STEP(key(Qt::Key_Escape));
        QTRY_COMPARE(app().layers()->modalCount(), 0);
        QCOMPARE(m_state->order().orderDiscountAmount(), 0.0);
        STEP(pressByKeys(QStringLiteral("editOrderDiscount")));
        QTRY_VERIFY(topIs("orderDiscountDialog"));
        STEP(discountByKeys(QStringLiteral("5")));
        QTRY_COMPARE(m_state->order().discountPercentage(), 5.0);
        const double orderDiscount = m_state->order().orderDiscountAmount();
        QVERIFY(orderDiscount > 0);
        STEP(settle());
        // The notifications: the bell by Enter, Esc closes them.
        STEP(pressByKeys(QStringLiteral("notificationsButton")));
        QTRY_VERIFY(topIs("notificationsDialog"));
        STEP(ringsAtEveryStop(QStringLiteral("the notifications"), Round::justOpened));
        STEP(key(Qt::Key_Escape));
        QTRY_COMPARE(app().layers()->modalCount(), 0);
        QTRY_VERIFY2(focusIs(QStringLiteral("notificationsButton")) && ringShown(), qPrintable(focusName()));
        STEP(sendToKitchen());
        STEP(pressByKeys(QStringLiteral("checkout")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<CheckoutDialog*>(top()), 10000);
        STEP(key(Qt::Key_Escape));
        QTRY_COMPARE(app().layers()->modalCount(), 0);
        QCOMPARE(m_state->order().items().size(), 2); // leaving the checkout keeps the sale
        STEP(pressByKeys(QStringLiteral("checkout")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<CheckoutDialog*>(top()), 10000);
        STEP(cashRoundByKeys());
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PaymentSuccessDialog*>(top()), 20000);
        QTRY_VERIFY(focusIs(QStringLiteral("paidDone")));
        picture(QStringLiteral("keys_paid_done"));
        STEP(ringsAtEveryStop(QStringLiteral("the success dialog"), Round::justOpened));
        const QString takeaway = finishSale();
        QVERIFY2(!takeaway.startsWith(QLatin1Char('(')), qPrintable(takeaway));
        const Json paidTakeaway = orderWithNumber(takeaway);
        QVERIFY2(paidTakeaway.is_object(), qPrintable(takeaway));
        QCOMPARE(recordText(paidTakeaway["status"]), QStringLiteral("Invoice"));
        QCOMPARE(recordText(paidTakeaway["paymentMethod"]), QStringLiteral("Cash"));
        QCOMPARE(recordId(paidTakeaway["shiftId"]), shiftId);
        // The discounts typed by keys are what the back office holds.
        const Json& discounted = paidTakeaway["orderItems"][0];
        QCOMPARE(recordId(discounted["productId"]), 1);
        QCOMPARE(recordText(discounted["discountType"]), QStringLiteral("Percentage"));
        QCOMPARE(discounted["discountValue"].get<double>(), 10.0);
        QCOMPARE(recordText(paidTakeaway["discountType"]), QStringLiteral("Percentage"));
        QCOMPARE(paidTakeaway["discountValue"].get<double>(), 5.0);
        QCOMPARE(paidTakeaway["discountAmount"].get<double>(), orderDiscount);

        // A dine-in sale on table 1, chosen on the floor plan: sent to the kitchen, its bill
        // printed, the party moved to table 2.
        STEP(chooseServiceType(QStringLiteral("Dine-in")));
        {
            auto* plan = screen()->findChild<FloorPlanCanvas*>();
            QTRY_VERIFY(plan && plan->isVisible() && plan->hasFocus());
            picture(QStringLiteral("keys_floor_plan"));
            STEP(ringsAtEveryStop(QStringLiteral("the floor plan")));
            // Esc leaves the plan for the counter, and the × by Enter does too.
            STEP(key(Qt::Key_Escape));
            QTRY_VERIFY(m_state->order().serviceType() == ServiceType::walkIn);
            STEP(settle());
            STEP(chooseServiceType(QStringLiteral("Dine-in")));
            STEP(pressByKeys(QStringLiteral("floorPlanClose")));
            QTRY_VERIFY(m_state->order().serviceType() == ServiceType::walkIn);
            STEP(settle());
            STEP(chooseServiceType(QStringLiteral("Dine-in")));
        }
        STEP(chooseTable(1));
        QTRY_VERIFY(m_state->tables().selectedTable() && m_state->tables().selectedTable()->id == 1);
        STEP(addProduct(4, 18));
        STEP(sendToKitchen());
        int tableOrder = 0;
        QTRY_VERIFY_WITH_TIMEOUT(!openOrdersOn(1).isEmpty() && (tableOrder = openOrdersOn(1).first()), 15000);
        const int printedBefore = m_printer.settledJobCount();
        STEP(pressByKeys(QStringLiteral("printBill")));
        QVERIFY(m_printer.waitForJobs(printedBefore + 1, 20000));
        STEP(settle());
        STEP(pressByKeys(QStringLiteral("moveTable")));
        QTRY_VERIFY(topIs("moveDialog"));
        picture(QStringLiteral("keys_move_open"));
        STEP(ringsAtEveryStop(QStringLiteral("the move dialog"), Round::justOpened));
        // The party's own table is no target; the floor shown, by Enter, keeps the chosen one.
        QVERIFY(!named(top(), QStringLiteral("moveTable1"))->isEnabled());
        STEP(tabTo(QStringLiteral("moveTable2")));
        STEP(key(Qt::Key_Return));
        picture(QStringLiteral("keys_move_chip"));
        STEP(tabTo(QStringLiteral("moveFloor1"), Qt::Key_Backtab));
        STEP(key(Qt::Key_Return));
        QVERIFY(qobject_cast<QAbstractButton*>(named(top(), QStringLiteral("moveTable2")))->isChecked());
        STEP(tabTo(QStringLiteral("moveConfirm")));
        STEP(key(Qt::Key_Return));
        QTRY_COMPARE_WITH_TIMEOUT(app().layers()->modalCount(), 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(openOrdersOn(2) == QList<int>{tableOrder}, 15000);
        QVERIFY(openOrdersOn(1).isEmpty());
        STEP(settle());

        // A second party sits at table 2, its order taken at another till. The first party pays:
        // the table chosen again on the plan offers its two orders; Esc leaves that choice, then
        // Down goes to the party's order and Enter takes it; paid in cash by Enter.
        const Json other{
            {"cashierId", "c2"},
            {"paymentMethod", "Cash"},
            {"serviceType", "Dine-in"},
            {"tableId", 2},
            {"status", "Pending"},
            {"items",
             Json::array({Json{
                 {"productId", 19}, {"productName", "Num Pang Pâté"}, {"quantity", 1}, {"printedQuantity", 1}}})}};
        const int otherOrder = recordId(awaitTask(m_backoffice.orderWrites().createOrder(other))["id"]);
        STEP(chooseServiceType(QStringLiteral("Takeaway")));
        STEP(chooseServiceType(QStringLiteral("Dine-in")));
        QTRY_VERIFY_WITH_TIMEOUT(m_state->tables().tableOrders().value(2).size() == 2, 15000);
        STEP(chooseTable(2));
        auto* plan = screen()->findChild<FloorPlanCanvas*>();
        QTRY_VERIFY(topIs("orderSelectionDialog"));
        STEP(key(Qt::Key_Escape));
        QTRY_COMPARE(app().layers()->modalCount(), 0);
        QVERIFY(!m_state->tables().selectedTable());
        QTRY_VERIFY(plan->hasFocus()); // the keyboard is back on the plan, on the same table
        QCOMPARE(plan->keyboardTableId(), 2);
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY(topIs("orderSelectionDialog"));
        STEP(ringsAtEveryStop(QStringLiteral("the order choice"), Round::justOpened));
        const QString partyCard = QStringLiteral("orderCard%1").arg(tableOrder);
        for (int i = 0; i < 3 && !focusIs(partyCard); ++i)
            STEP(key(Qt::Key_Down));
        QVERIFY2(focusIs(partyCard), qPrintable(focusName()));
        picture(QStringLiteral("keys_order_choice"));
        STEP(key(Qt::Key_Return));
        QTRY_COMPARE(app().layers()->modalCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_state->order().activeOrderId() == tableOrder, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_state->order().items().size() == 1, 15000);
        STEP(settle());
        STEP(payCashByKeys());
        const QString table = finishSale();
        QVERIFY2(!table.startsWith(QLatin1Char('(')), qPrintable(table));
        QCOMPARE(recordId(orderWithNumber(table)["id"]), tableOrder);
        QCOMPARE(recordId(orderWithNumber(table)["tableId"]), 2);
        QCOMPARE(recordText(orderWithNumber(table)["status"]), QStringLiteral("Invoice"));
        QCOMPARE(openOrdersOn(2), QList<int>{otherOrder}); // the other party's order stays open

        // A party at table 3 splits its bill by keys (+ and Split Bill by Enter) and pays each part
        // with another tender: a card, and a bank transfer whose reference is typed.
        PaymentMethod transfer;
        transfer.id = 9;
        transfer.name = QStringLiteral("Bank Transfer");
        transfer.code = QStringLiteral("BT");
        transfer.requireReference = true;
        m_state->catalogue().paymentMethods.append(transfer);
        m_state->settings().enableCardPaymentMethod = true; // the store takes cards
        STEP(chooseServiceType(QStringLiteral("Takeaway")));
        STEP(chooseServiceType(QStringLiteral("Dine-in")));
        STEP(chooseTable(3));
        QTRY_VERIFY(m_state->tables().selectedTable() && m_state->tables().selectedTable()->id == 3);
        STEP(addProduct(4, 18));
        STEP(addProduct(4, 17));
        QTRY_COMPARE(m_state->order().items().size(), 2);
        STEP(sendToKitchen());
        QTRY_VERIFY_WITH_TIMEOUT(openOrdersOn(3).size() == 1, 15000);
        STEP(pressByKeys(QStringLiteral("splitOrder")));
        QTRY_VERIFY(topIs("splitOrderDialog"));
        QVERIFY2(ringShown(), qPrintable(focusName()));
        picture(QStringLiteral("keys_split_open"));
        STEP(ringsAtEveryStop(QStringLiteral("the split"), Round::justOpened));
        STEP(tabTo(QStringLiteral("linePlus0")));
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY(named<QLabel>(top(), QStringLiteral("splitTotal"))->text() != QStringLiteral("$0.00"));
        STEP(tabTo(QStringLiteral("splitConfirm")));
        picture(QStringLiteral("keys_split_confirm"));
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(openOrdersOn(3).size() == 2, 15000);
        const QList<int> parts = openOrdersOn(3);
        // The split offers its two parts: Enter takes the one the keyboard is on. The part left
        // alone on the table opens as the table is chosen.
        QTRY_VERIFY_WITH_TIMEOUT(topIs("orderSelectionDialog"), 15000);
        QTRY_VERIFY2(ringShown(), qPrintable(focusName()));
        STEP(key(Qt::Key_Return));
        QTRY_COMPARE(app().layers()->modalCount(), 0);
        for (const QString& tender : {QStringLiteral("Card"), QStringLiteral("Bank Transfer")}) {
            if (tender != QLatin1String("Card")) {
                STEP(chooseServiceType(QStringLiteral("Takeaway")));
                STEP(chooseServiceType(QStringLiteral("Dine-in")));
                STEP(chooseTable(3));
            }
            QTRY_VERIFY_WITH_TIMEOUT(
                m_state->order().activeOrderId() && parts.contains(*m_state->order().activeOrderId()), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(!m_state->order().items().isEmpty(), 15000);
            STEP(settle());
            STEP(payByKeysWith(tender, tender == QLatin1String("Card") ? QString() : QStringLiteral("7731")));
            const QString part = finishSale();
            QVERIFY2(!part.startsWith(QLatin1Char('(')), qPrintable(part));
            QCOMPARE(recordText(orderWithNumber(part)["status"]), QStringLiteral("Invoice"));
            QCOMPARE(recordText(orderWithNumber(part)["paymentMethod"]), tender);
        }
        QTRY_VERIFY_WITH_TIMEOUT(openOrdersOn(3).isEmpty(), 15000);

        // A takeaway voided from the cart: sent, then the cart's void, confirmed with Enter.
        STEP(chooseServiceType(QStringLiteral("Takeaway")));
        STEP(addProduct(4, 17));
        STEP(sendToKitchen());
        QTRY_VERIFY_WITH_TIMEOUT(m_state->order().activeOrderId().has_value(), 15000);
        const int cartVoided = *m_state->order().activeOrderId();
        STEP(pressByKeys(QStringLiteral("clearOrVoid")));
        // The kitchen has had the dishes: a supervisor's PIN, typed, then the question, by Enter.
        QTRY_VERIFY(topIs("supervisorPinDialog"));
        STEP(type(QStringLiteral("5555")));
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(topIs("cartChoiceDialog"), 15000);
        STEP(key(Qt::Key_Return));
        QTRY_COMPARE_WITH_TIMEOUT(recordText(orderWithId(cartVoided)["status"]), QStringLiteral("Voided"), 15000);

        // The paid takeaway voided from the sales history with a supervisor's PIN; Esc closes.
        STEP(openDrawerRow(QStringLiteral("drawerSalesHistory")));
        QTRY_VERIFY(topIs("salesHistorySheet"));
        QWidget* sheet = top();
        STEP(ringsAtEveryStop(QStringLiteral("the sales history"), Round::justOpened));
        const int takeawayId = recordId(paidTakeaway["id"]);
        const QString card = QStringLiteral("historyOrder%1").arg(takeawayId);
        QTRY_VERIFY_WITH_TIMEOUT(named(sheet, card), 15000);
        STEP(tabToButtonOfCard(sheet, card, QStringLiteral("historyVoid")));
        picture(QStringLiteral("keys_history_void"));
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY(topIs("supervisorPinDialog"));
        STEP(type(QStringLiteral("5555")));
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(topIs("voidOrderDialog"), 15000);
        STEP(ringsAtEveryStop(QStringLiteral("the void question"), Round::justOpened));
        STEP(key(Qt::Key_Return));
        QTRY_COMPARE_WITH_TIMEOUT(recordText(orderWithId(takeawayId)["status"]), QStringLiteral("Voided"), 15000);
        QTRY_VERIFY(top() == sheet);
        // The keyboard shows where it is at once, without a Tab.
        QTRY_VERIFY2(sheet->isAncestorOf(QApplication::focusWidget()) && ringShown(), qPrintable(focusName()));
        // The table's receipt by Enter on its card, reprinted by Enter; Esc closes it.
        const QString tableCard = QStringLiteral("historyOrder%1").arg(tableOrder);
        QTRY_VERIFY_WITH_TIMEOUT(named(sheet, tableCard), 15000);
        STEP(ringsAtEveryStop(QStringLiteral("the sales history")));
        STEP(tabToButtonOfCard(sheet, tableCard, QStringLiteral("historyReceipt")));
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY(topIs("pastOrderReceipt"));
        STEP(ringsAtEveryStop(QStringLiteral("the receipt"), Round::justOpened));
        const int reprintedBefore = m_printer.settledJobCount();
        STEP(tabTo(QStringLiteral("receiptReprint")));
        picture(QStringLiteral("keys_receipt_reprint"));
        STEP(key(Qt::Key_Return));
        QVERIFY(m_printer.waitForJobs(reprintedBefore + 1, 20000));
        STEP(key(Qt::Key_Escape));
        QTRY_VERIFY(top() == sheet);
        STEP(key(Qt::Key_Escape));
        QTRY_COMPARE(app().layers()->modalCount(), 0);

        STEP(everyDrawerRowByEnter());

        // The shift closes from the drawer with the cash counted: the float and the table's sale.
        STEP(openDrawerRow(QStringLiteral("drawerCloseShift")));
        QTRY_VERIFY_WITH_TIMEOUT(topIs("closeShiftDialog"), 15000);
        STEP(ringsAtEveryStop(QStringLiteral("the close form"), Round::justOpened));
        const double counted = 20 + orderWithNumber(table)["totalAmount"].get<double>();
        STEP(tabTo(QStringLiteral("countedUsdInput")));
        STEP(type(QString::number(counted, 'f', 2)));
        STEP(tabTo(QStringLiteral("countedKhrInput")));
        STEP(type(QStringLiteral("0")));
        STEP(tabTo(QStringLiteral("closeShiftConfirm")));
        picture(QStringLiteral("keys_close_shift"));
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(topIs("cartChoiceDialog"), 15000); // the report's language
        STEP(key(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginScreen*>(app().layers()->page()), 15000);
        const Json closed = records("shifts").back();
        QCOMPARE(recordId(closed["id"]), shiftId);
        QCOMPARE(closed["closingBalance"].get<double>(), counted);
        QVERIFY(!closed.value("endTime", Json()).is_null());
    }
};

KIRRALO_TEST_MAIN(TestKeyboardDay)
} // namespace test_keyboard_day
#include "test_keyboard_day.moc"
