#include "builders.h"
#include "ink_pixels.h"
#include "look_cases.h"
#include "screens/tables/order_selection_dialog.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "touch_drag.h"
#include "ui/kit/app_theme.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace test_order_selection_dialog {

// Picking one of a table's several open orders.
namespace {
using Json = nlohmann::ordered_json;

// A store and its window in a language at a size.
struct TillWindow {
    TillWindow(const QString& language, QSize size)
    {
        state.settings().setLanguage(language);
        stack.resize(size);
        stack.setPage(page);
        stack.show();
    }
    PosState state;
    LayerStack stack;
    QWidget* page = new QWidget; // the stack's once set
};

TableModel table4() { return kit::table(4, QStringLiteral("T4"), QStringLiteral("Billing")); }

QList<Json> twoOrders()
{
    return {Json::parse(R"j({"id": 1024, "status": "Billing", "subTotal": 12.5, "orderItems": [
                {"productName": "Iced Latte", "quantity": 2}, {"productName": "  └ Milk - Oat", "quantity": 2},
                {"productName": "Cake", "quantity": 1.5}]})j"),
            Json::parse(R"j({"id": 1031, "orderItems": [{"productName": "Fried rice"}]})j")};
}
} // namespace

class TestOrderSelectionDialog : public QObject {
    Q_OBJECT

private slots:
    void summary_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("summary");
        QTest::newRow("modifier rows leave no trace, halves round up")
            << R"j({"orderItems": [{"productName": "Coffee", "quantity": 2}, {"productName": " └ Oat", "quantity": 2},
                                   {"productName": "Cake", "quantity": 1.5}]})j"
            << "2x Coffee, 2x Cake";
        QTest::newRow("no rows") << R"j({})j"
                                 << "";
        // "1x " + 57 letters = 60 characters: shown whole; one letter more is cut to 57 and "...".
        QTest::newRow("sixty characters")
            << QStringLiteral(R"j({"orderItems": [{"productName": "%1"}]})j").arg(QString(57, u'a'))
            << QStringLiteral("1x ") + QString(57, u'a');
        QTest::newRow("sixty-one characters")
            << QStringLiteral(R"j({"orderItems": [{"productName": "%1"}]})j").arg(QString(58, u'a'))
            << QStringLiteral("1x ") + QString(54, u'a') + QStringLiteral("...");
    }
    void summary()
    {
        QFETCH(QString, order);
        QFETCH(QString, summary);
        QCOMPARE(OrderSelectionDialog::summaryOf(Json::parse(order.toStdString())), summary);
    }

    void totalIsInDollarsWithTwoDecimals()
    {
        QCOMPARE(OrderSelectionDialog::totalOf(Json::parse(R"({"subTotal": 12.5})")), QStringLiteral("$12.50"));
        QCOMPARE(OrderSelectionDialog::totalOf(Json::object()), QStringLiteral("$0.00"));
    }

    // A long list of orders scrolls by dragging it, and the drag chooses nothing: also when the
    // finger rests on a card before it moves, past the moment the card would take the press.
    void longListScrollsByDrag_data()
    {
        QTest::addColumn<int>("restMs");
        QTest::newRow("moves at once") << 0;
        QTest::newRow("rests first") << 400;
    }
    void longListScrollsByDrag()
    {
        QFETCH(int, restMs);
        PosState state;
        LayerStack stack;
        stack.resize(900, 520);
        auto* page = new QWidget;
        stack.setPage(page);
        stack.show();
        QList<Json> orders;
        for (int id = 1; id <= 10; ++id)
            orders.append(Json{{"id", 2000 + id}, {"status", "Pending"}, {"subTotal", id}});
        OrderSelectionDialog::show(page, state, table4(), orders);
        QCOMPARE(stack.modalCount(), 1);
        auto* scroll = stack.topModal()->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 100);
        QWidget* card = stack.findChild<QWidget*>(QStringLiteral("orderCard2002"));
        dragBy(card, QPoint(card->width() / 2, card->height() / 2), QPoint(0, -200), [restMs](int step) {
            if (step == 1)
                QTest::qWait(restMs); // the finger resting, not a wait for an outcome
        });
        QTRY_VERIFY(scroll->verticalScrollBar()->value() >= 100);
        QVERIFY(!state.tables().selectedTable());
        QCOMPARE(stack.modalCount(), 1);
    }

    void tappingACardLoadsThatOrder()
    {
        PosState state;
        LayerStack stack;
        stack.resize(900, 700);
        auto* page = new QWidget;
        stack.setPage(page);
        stack.show();
        OrderSelectionDialog::show(page, state, table4(), twoOrders());
        QCOMPARE(stack.modalCount(), 1);
        if (const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS"); !folder.isEmpty())
            stack.grab().save(folder + QStringLiteral("/order-selection.png"));

        QWidget* card = stack.findChild<QWidget*>(QStringLiteral("orderCard1031"));
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(state.tables().selectedTable()->id, 4);
        QVERIFY(state.order().isLoadingOrder()); // the load of order 1031 has started
        QTRY_COMPARE(stack.modalCount(), 0);
    }

    // By keys alone: Down from nowhere goes to the first card and Up to the last, the arrows
    // stop at the ends, Enter or Space on a card loads that order, and Esc closes choosing nothing.
    void keysChooseAnOrder_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("chosen"); // the order loaded, 0 for none
        QTest::newRow("esc closes") << QList<int>{Qt::Key_Escape} << 0;
        QTest::newRow("enter at once: the first, which has the keyboard") << QList<int>{Qt::Key_Return} << 1024;
        QTest::newRow("down, enter: the second") << QList<int>{Qt::Key_Down, Qt::Key_Return} << 1031;
        QTest::newRow("down twice, enter: the second") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter} << 1031;
        QTest::newRow("up from the first stays, space") << QList<int>{Qt::Key_Up, Qt::Key_Space} << 1024;
        QTest::newRow("down stops at the last")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << 1031;
        QTest::newRow("up stops at the first")
            << QList<int>{Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return} << 1024;
        QTest::newRow("esc on a card closes") << QList<int>{Qt::Key_Down, Qt::Key_Escape} << 0;
    }
    void keysChooseAnOrder()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, chosen);
        TillWindow till(QStringLiteral("en"), QSize(1024, 768));
        QVERIFY(QTest::qWaitForWindowActive(&till.stack));
        OrderSelectionDialog::show(till.page, till.state, table4(), twoOrders());
        ModalDialog* dialog = till.stack.topModal();
        QVERIFY(dialog);
        QSignalSpy finished(dialog, &ModalDialog::finished);
        for (const int key : keys) {
            QWidget* at = QApplication::focusWidget();
            QVERIFY(at && (at == dialog || dialog->isAncestorOf(at)));
            QTest::keyClick(at, Qt::Key(key));
        }
        QTRY_COMPARE(till.stack.modalCount(), 0);
        QCOMPARE(finished.size(), 1);
        if (chosen == 0) {
            QVERIFY(!finished.first().first().isValid());
            QVERIFY(!till.state.tables().selectedTable());
            QVERIFY(!till.state.order().isLoadingOrder());
        } else {
            QCOMPARE(finished.first().first().toInt(), chosen);
            QCOMPARE(till.state.tables().selectedTable()->id, 4);
            QVERIFY(till.state.order().isLoadingOrder());
        }
    }

    // The card the keyboard is on wears the theme's ring (the first card has the keyboard when the
    // list opens), in Khmer and English at the till's two windows (pictures for a person with
    // KIRRALO_SCREENSHOTS=folder).
    void focusedCardWearsTheRing_data() { addTillWindowRows(); }
    void focusedCardWearsTheRing()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        TillWindow till(language, size);
        QVERIFY(QTest::qWaitForWindowActive(&till.stack));
        OrderSelectionDialog::show(till.page, till.state, table4(), twoOrders());
        QCoreApplication::processEvents();
        auto* first = named(till.stack.topModal(), QStringLiteral("orderCard1024"));
        auto* second = named(till.stack.topModal(), QStringLiteral("orderCard1031"));
        QVERIFY(first && second);
        // The ring's colour also paints a status chip: what counts is what the focus adds.
        const QColor ring = AppTheme::light().focusRing;
        const QColor ground = AppTheme::light().card;
        QVERIFY(first->hasFocus());
        const int secondAlone = inkPixels(second, ring, ground);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(second->hasFocus());
        // A ring all round the card: at least its width twice over.
        const int added = inkPixels(second, ring, ground) - secondAlone;
        QVERIFY2(added > 2 * second->width(), qPrintable(QString::number(added)));
        const int firstAlone = inkPixels(first, ring, ground);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(first->hasFocus());
        QVERIFY2(inkPixels(first, ring, ground) - firstAlone > 2 * first->width(),
                 qPrintable(QString::number(inkPixels(first, ring, ground) - firstAlone)));
        QCOMPARE(inkPixels(second, ring, ground), secondAlone);
        saveScreenshot(&till.stack, QStringLiteral("order-selection-keys-") + row.tag);
    }

    // The close glyph shows (the dialog has no other way out but a tap beside it) and chooses
    // nothing, in Khmer and English at the till's two windows (pictures for a person with
    // KIRRALO_SCREENSHOTS=folder).
    void closingChoosesNothing_data() { addTillWindowRows(); }
    void closingChoosesNothing()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        TillWindow till(language, size);
        PosState& state = till.state;
        LayerStack& stack = till.stack;
        QWidget* page = till.page;
        OrderSelectionDialog::show(page, state, table4(), twoOrders());
        saveScreenshot(&stack, QStringLiteral("order-selection-") + row.tag);
        auto* close = stack.findChild<QPushButton*>(QStringLiteral("orderSelectionClose"));
        QVERIFY(close);
        QVERIFY(inkPixels(close, AppTheme::light().bodyMedium, AppTheme::light().card) >= 8);
        close->click();
        QTRY_COMPARE(stack.modalCount(), 0);
        QVERIFY(!state.tables().selectedTable());
        QVERIFY(!state.order().isLoadingOrder());
    }

    // A name of 58 letters without a break cannot wrap: it is cut with an ellipsis, and every
    // card's total stays inside the dialog, in Khmer and English at the till's windows.
    void longNameKeepsTheTotalsInSight_data() { addTillWindowRows(); }
    void longNameKeepsTheTotalsInSight()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        TillWindow till(language, size);
        QList<Json> orders = twoOrders();
        // Capitals, as a back office may send a name.
        orders[1]["orderItems"][0]["productName"] = "ICEDCARAMELMACCHIATOWITHEXTRASHOTOATMILKANDVANILLASYRUPXXL";
        OrderSelectionDialog::show(till.page, till.state, table4(), orders);
        QCoreApplication::processEvents();
        auto* scroll = till.stack.topModal()->findChild<QScrollArea*>();
        QVERIFY(scroll);
        for (const int id : {1024, 1031}) {
            auto* total = named<QLabel>(till.stack.topModal(), QStringLiteral("orderTotal%1").arg(id));
            QVERIFY(total && total->isVisible());
            const QPoint end = total->mapTo(scroll->viewport(), QPoint(total->width(), total->height() / 2));
            QVERIFY2(end.x() <= scroll->viewport()->width(),
                     qPrintable(QStringLiteral("%1 > %2").arg(end.x()).arg(scroll->viewport()->width())));
        }
        // The name shows as far as the card lets it, cut at its end where it would not fit.
        auto* summary = named<QLabel>(till.stack.topModal(), QStringLiteral("orderSummary1031"));
        QVERIFY(summary->text().startsWith(QLatin1String("1x ICEDCARAMEL")));
        for (const QString& word : summary->text().split(QLatin1Char(' ')))
            QVERIFY2(summary->fontMetrics().horizontalAdvance(word) <= summary->contentsRect().width(),
                     qPrintable(word));
        saveScreenshot(&till.stack, QStringLiteral("order-selection-long-name-") + row.tag);
    }
};

KIRRALO_TEST_MAIN(TestOrderSelectionDialog)
} // namespace test_order_selection_dialog
#include "test_order_selection_dialog.moc"
