#include "checkout_seed.h"
#include "checkout_till.h"
#include "l10n/app_localizations.h"
#include "models/payment_kind.h"
#include "models/stored_word.h"
#include "screens/checkout/checkout_dialog.h"
#include "shell/app_fonts.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "test_support.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

namespace test_checkout_cash_pane {

// The checkout's cash pane as the cashier types into it: the total it opens with in either
// currency, the dollar and riel fields, quick cash in the active field's currency, and texts
// that fit their boxes in every language.

namespace {
using Till = CheckoutTill;
} // namespace

class TestCheckoutCashPane : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppFonts::registerBundledFonts();
        QLocale::setDefault(QLocale(QLocale::English));
    }

    // The total is prefilled in the base currency; the other field reads zero without a clear
    // button; a disabled card tender falls back to cash.
    void opensWithTheTotalPrefilled_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("tender");
        QTest::addColumn<QString>("usd");
        QTest::addColumn<QString>("khrNumber");
        QTest::addColumn<bool>("usdClear");
        QTest::addColumn<bool>("khrClear");
        QTest::newRow("dollars") << "USD" << 12.30 << "Cash"
                                 << "$ 12.30"
                                 << "0" << true << false;
        QTest::newRow("riel") << "KHR" << 49200.0 << "Cash"
                              << "$ 0.00"
                              << "49200" << false << true;
        QTest::newRow("disabled card falls back") << "USD" << 12.30 << "Card"
                                                  << "$ 12.30"
                                                  << "0" << true << false;
    }

    void opensWithTheTotalPrefilled()
    {
        QFETCH(QString, base);
        QFETCH(double, total);
        QFETCH(QString, tender);
        QFETCH(QString, usd);
        QFETCH(QString, khrNumber);
        QFETCH(bool, usdClear);
        QFETCH(bool, khrClear);
        Till till(base, total);
        kit::seed(till.state.checkout()).paymentMethod = StoredWord<PaymentKind>::fromStored(tender);
        kit::seed(till.state.checkout()).transactionRef = QStringLiteral("77");
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        QVERIFY(till.state.checkout().isCheckoutActive());
        QCOMPARE(till.state.checkout().paymentMethod().text(), QStringLiteral("Cash"));
        QVERIFY(named<QWidget>(dialog, QStringLiteral("cashPane"))->isVisible());
        QCOMPARE(till.text(QStringLiteral("cashUsdValue")), usd);
        QVERIFY(till.text(QStringLiteral("cashKhrValue")).endsWith(QLatin1Char(' ') + khrNumber));
        QCOMPARE(till.button(QStringLiteral("cashUsdClear"))->isVisible(), usdClear);
        QCOMPARE(till.button(QStringLiteral("cashKhrClear"))->isVisible(), khrClear);
        QCOMPARE(dialog->entry().activeField(),
                 base == QLatin1String("USD") ? CheckoutEntry::Field::cashUsd : CheckoutEntry::Field::cashKhr);
        QVERIFY(till.button(QStringLiteral("checkoutProceed"))->isEnabled());
        QCOMPARE(till.button(QStringLiteral("checkoutProceed"))->text(), QStringLiteral("Proceed to Paid"));
        if (tender == QLatin1String("Card"))
            QVERIFY(till.state.checkout().transactionRef().isEmpty());
    }

    // Back on Cash by the tender row's keys, the cash starts from the total in the base currency
    // as at the opening, not from nothing.
    void cashByKeysStartsFromTheTotal_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("dollars") << "USD";
        QTest::newRow("riel") << "KHR";
    }

    void cashByKeysStartsFromTheTotal()
    {
        QFETCH(QString, base);
        Till till(base, base == QLatin1String("USD") ? 12.30 : 49200);
        CheckoutDialog* dialog = till.open();
        const Checkout& checkout = till.state.checkout();
        const QString usd = till.text(QStringLiteral("cashUsdValue"));
        const QString khr = till.text(QStringLiteral("cashKhrValue"));
        const double usdAmount = checkout.cashReceivedUsd();
        const double khrAmount = checkout.cashReceivedKhr();
        QVERIFY(usdAmount + khrAmount > 0);
        const CheckoutEntry::Field field = dialog->entry().activeField();

        // To the QR tile and back, by keys alone.
        const auto choose = [&](const QString& tender) {
            keyAtWindow(dialog, Qt::Key_Backtab, QString());
            QCoreApplication::processEvents(); // the row hands the focus to its chosen tile
            for (int i = 0; i < 5 && dialog->focusWidget()->objectName() != QStringLiteral("tender_") + tender; ++i)
                keyAtWindow(dialog, Qt::Key_Right, QString());
            QCOMPARE(dialog->focusWidget()->objectName(), QStringLiteral("tender_") + tender);
            keyAtWindow(dialog, Qt::Key_Return, QStringLiteral("\r"));
            QCOMPARE(checkout.paymentMethod().text(), tender);
        };
        choose(QStringLiteral("QR"));
        QCOMPARE(checkout.cashReceived(), 0.0);
        choose(QStringLiteral("Cash"));
        QCOMPARE(checkout.cashReceivedUsd(), usdAmount);
        QCOMPARE(checkout.cashReceivedKhr(), khrAmount);
        QCOMPARE(till.text(QStringLiteral("cashUsdValue")), usd);
        QCOMPARE(till.text(QStringLiteral("cashKhrValue")), khr);
        QCOMPARE(dialog->entry().activeField(), field);
        QVERIFY(till.button(QStringLiteral("checkoutProceed"))->isEnabled());
        // The next digit replaces the total, as at the opening.
        keyAtWindow(dialog, Qt::Key_5, QStringLiteral("5"));
        QCOMPARE(checkout.cashReceivedUsd() + checkout.cashReceivedKhr(), 5.0);
    }

    // Quick cash follows the active field's currency and pays the whole amount in it.
    void quickCashPaysInOneCurrency()
    {
        Till till;
        CheckoutDialog* dialog = till.open();
        const auto labels = [&] {
            QStringList texts;
            for (auto* b : named<QWidget>(dialog, QStringLiteral("quickCash"))->findChildren<QPushButton*>())
                texts << b->text();
            return texts;
        };
        QCOMPARE(labels(), (QStringList{"$12.30", "$15.00", "$20.00", "$50.00", "$100.00"}));
        QVERIFY(till.button(QStringLiteral("quickCash_0"))->isChecked());
        tap(dialog, QStringLiteral("cashKhrField"));
        QCOMPARE(labels().size(), 4);
        tap(dialog, QStringLiteral("quickCash_1")); // 50000 riel
        QCOMPARE(till.state.checkout().cashReceivedKhr(), 50000.0);
        QCOMPARE(till.state.checkout().cashReceivedUsd(), 0.0);
        QCOMPARE(till.text(QStringLiteral("cashUsdValue")), QStringLiteral("$ 0.00"));
        QVERIFY(till.text(QStringLiteral("cashKhrValue")).endsWith(QStringLiteral(" 50000")));
        QVERIFY(till.button(QStringLiteral("quickCash_1"))->isChecked());
        QVERIFY(!till.button(QStringLiteral("quickCash_0"))->isChecked());
        Till::keys(dialog, QStringLiteral("4")); // the next digit replaces
        QCOMPARE(till.state.checkout().cashReceivedKhr(), 4.0);
    }

    // Every quick-cash chip of either currency shows its whole amount, in the bolder face of a
    // chosen chip as well, inside the visible row, whatever the totals' digits; the proceed
    // button and the money lines stay whole on the narrowest screens, and the money lines keep
    // room for the riel sign, whose glyph reaches past its advance.
    void cashPaneTextsFitTheirBoxes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("total");
        for (const char* language : {"km", "en"}) {
            for (const QSize size :
                 {QSize(1024, 768), QSize(1366, 768), QSize(600, 1000), QSize(480, 800), QSize(400, 800)}) {
                const bool wide = size.width() > size.height();
                for (const double total : {12.30, 15.00, 99.99, 123.45})
                    if (wide || total == 123.45)
                        QTest::addRow("%s-%dx%d-$%.2f", language, size.width(), size.height(), total)
                            << QString::fromLatin1(language) << size << QStringLiteral("USD") << total;
                QTest::addRow("%s-%dx%d-riel", language, size.width(), size.height())
                    << QString::fromLatin1(language) << size << QStringLiteral("KHR") << 493800.0;
            }
        }
    }

    void cashPaneTextsFitTheirBoxes()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, base);
        QFETCH(double, total);
        const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
        Till till(base, total, size);
        till.state.settings().setLanguage(language);
        CheckoutDialog* dialog = till.open();
        const QString shot = QStringLiteral("checkout-cash-") + QString::fromLatin1(QTest::currentDataTag());
        // Across: the dialog scrolls up and down only.
        const auto insideDialog = [&](const QWidget* widget) {
            const QWidget* viewport = named<QWidget>(dialog, QStringLiteral("checkoutContent"))->parentWidget();
            const int left = widget->mapTo(viewport, QPoint(0, 0)).x();
            return left >= 0 && left + widget->width() <= viewport->width();
        };
        for (const QString& field : {QStringLiteral("cashUsdField"), QStringLiteral("cashKhrField")}) {
            tap(dialog, field);
            QTest::qWait(0); // the posted layout pass of the rebuilt row
            auto* row = named<QWidget>(dialog, QStringLiteral("quickCash"));
            const QWidget* viewport = row->parentWidget();
            QVERIFY(insideDialog(viewport));
            auto* scroll = qobject_cast<QScrollArea*>(viewport->parentWidget());
            const auto chips = row->findChildren<QPushButton*>();
            QVERIFY(chips.size() >= 2);
            for (QPushButton* chip : chips) {
                // A row with no room for every chip scrolls sideways to the one wanted.
                scroll->ensureWidgetVisible(chip, 0, 0);
                const QRect seen(chip->mapTo(viewport, QPoint(0, 0)), chip->size());
                QVERIFY2(viewport->rect().contains(seen), qPrintable(chip->text()));
                for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
                    QFont face = chip->font();
                    face.setWeight(weight);
                    const int textWidth = QFontMetrics(face).horizontalAdvance(chip->text());
                    // The amount keeps clear of the rounded ends: a few pixels of air on either side.
                    QVERIFY2(
                        textWidth + 2 * 6 <= chip->contentsRect().width(),
                        qPrintable(QStringLiteral("%1: %2 in %3").arg(chip->text()).arg(textWidth).arg(chip->width())));
                }
            }
            scroll->ensureWidgetVisible(chips.first(), 0, 0);
            saveScreenshot(&till.stack, shot + QLatin1Char('-') + field);
        }
        QVERIFY2(insideDialog(till.button(QStringLiteral("checkoutProceed"))), "Proceed is cut");
        for (const QString& name :
             {QStringLiteral("cashDue"), QStringLiteral("cashReceived"), QStringLiteral("cashChange")}) {
            auto* label = named<QLabel>(dialog, name);
            QVERIFY(insideDialog(label));
            QVERIFY(base != QLatin1String("USD") || label->text().endsWith(QChar(0x17DB)));
            const QFontMetrics metrics = label->fontMetrics();
            const int advance = metrics.horizontalAdvance(label->text());
            QRect ink = metrics.boundingRect(label->text());
            ink.translate(label->contentsRect().right() + 1 - advance, 0);
            QVERIFY2(ink.right() <= label->rect().right(),
                     qPrintable(QStringLiteral("%1 ends at %2 of %3").arg(name).arg(ink.right()).arg(label->width())));
        }
    }
};

KIRRALO_TEST_MAIN(TestCheckoutCashPane)
} // namespace test_checkout_cash_pane
#include "test_checkout_cash_pane.moc"
