#include "checkout_seed.h"
#include "checkout_till.h"
#include "l10n/app_localizations.h"
#include "models/payment_kind.h"
#include "models/stored_word.h"
#include "screens/checkout/checkout_dialog.h"
#include "shell/app_fonts.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "test_support.h"
#include "widget_taps.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace test_checkout_tender_panes {

// The checkout's card pane (the letter keyboard and the number pad) and the pane of a tender
// that is not built in: its own colour, its account and the reference it may require.

namespace {
using Till = CheckoutTill;
} // namespace

class TestCheckoutTenderPanes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppFonts::registerBundledFonts();
        QLocale::setDefault(QLocale(QLocale::English));
    }

    // Card: the name through the letter keyboard or the physical letters, the suffix and the
    // approval code through the pad with their limits; all written through at once.
    void cardFieldsTypeTheirOwnWay()
    {
        Till till;
        till.state.settings().enableCardPaymentMethod = true;
        kit::seed(till.state.checkout()).paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("Card"));
        CheckoutDialog* dialog = till.open();
        QVERIFY(named<QWidget>(dialog, QStringLiteral("cardPane"))->isVisible());
        QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::cardName);
        QVERIFY(named<QWidget>(dialog, QStringLiteral("letterKeyboard"))->isVisible());
        tap(dialog, QStringLiteral("letter_J"));
        tap(dialog, QStringLiteral("letter_space"));
        Till::keys(dialog, QStringLiteral("d1"));
        QCOMPARE(till.state.checkout().cardName(), QStringLiteral("J D"));
        QCOMPARE(till.text(QStringLiteral("cardNameValue")), QStringLiteral("J D"));

        tap(dialog, QStringLiteral("cardSuffixField"));
        QVERIFY(!named<QWidget>(dialog, QStringLiteral("letterKeyboard"))->isVisible());
        QCOMPARE(till.text(QStringLiteral("cardSuffixValue")), QStringLiteral("-"));
        Till::keys(dialog, QStringLiteral("42421"));
        QTest::keyClick(dialog, Qt::Key_A); // not a digit: refused here
        QCOMPARE(till.state.checkout().cardSuffix(), QStringLiteral("4242"));
        tap(dialog, QStringLiteral("approvalCodeField"));
        for (int i = 0; i < 7; ++i)
            tap(named<QWidget>(dialog, QStringLiteral("cardPane")), QStringLiteral("key_%1").arg(i + 1));
        QCOMPARE(till.state.checkout().approvalCode(), QStringLiteral("123456"));
        tap(dialog, QStringLiteral("cardSuffixClear"));
        QVERIFY(till.state.checkout().cardSuffix().isEmpty());
        QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::approvalCode);
        QCOMPARE(till.state.checkout().cardName(), QStringLiteral("J D"));
    }

    // The pane of any other tender wears the tender's colour: its header tinted, an icon square,
    // the name, the code, the drawer badge when the tender kicks it, and the amount due.
    void otherTenderWearsItsColour_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const char* language : {"kh", "en"})
            for (const QSize size : {QSize(1024, 768), QSize(1366, 768)})
                QTest::addRow("%s-%dx%d", language, size.width(), size.height())
                    << QString::fromLatin1(language) << size;
    }

    void otherTenderWearsItsColour()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const InterfaceLanguage shown(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
        Till till(QStringLiteral("USD"), 12.30, size);
        till.state.settings().setLanguage(language);
        PaymentMethod transfer = Till::bankTransfer();
        transfer.colorHex = QStringLiteral("#0EA5E9");
        transfer.icon = QStringLiteral("bank");
        transfer.openCashDrawer = true;
        till.state.catalogue().paymentMethods.append(transfer);
        kit::seed(till.state.checkout()).paymentMethod =
            StoredWord<PaymentKind>::fromStored(QStringLiteral("Bank Transfer"));
        CheckoutDialog* dialog = till.open();
        const QColor sky(0x0E, 0xA5, 0xE9);
        auto* name = named<QLabel>(dialog, QStringLiteral("otherName"));
        QCOMPARE(name->palette().color(QPalette::WindowText), sky);
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("otherTotal"))->palette().color(QPalette::WindowText), sky);
        QCOMPARE(till.text(QStringLiteral("otherCode")), QStringLiteral("BT"));
        auto* kick = named<QLabel>(dialog, QStringLiteral("otherDrawerKick"));
        QVERIFY(kick->isVisible());
        QCOMPARE(kick->text(), ::tr(QStringLiteral("drawer_kick")));
        auto* icon = named<QLabel>(dialog, QStringLiteral("otherIcon"));
        QVERIFY(icon->isVisible());
        QVERIFY(!icon->pixmap().isNull());
        // The header is a wash of the tender's colour, not the card's white.
        auto* header = named<QWidget>(dialog, QStringLiteral("otherHeader"));
        const QImage picture = header->grab().toImage();
        const QColor wash = picture.pixelColor(picture.width() / 2, picture.height() - 4);
        QVERIFY2(wash.blue() > wash.red() + 8, qPrintable(wash.name()));
        saveScreenshot(&till.stack,
                       QStringLiteral("checkout-other-%1-%2x%3").arg(language).arg(size.width()).arg(size.height()));

        // A tender that does not kick the drawer has no badge.
        dialog->done();
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive());
        till.state.catalogue().paymentMethods.last().openCashDrawer = false;
        dialog = till.open();
        QVERIFY(!named<QLabel>(dialog, QStringLiteral("otherDrawerKick"))->isVisible());
    }

    // A tender that requires a reference: Proceed reads "Enter Reference #" and neither it nor
    // Enter completes anything until a digit is typed; clearing it blocks again.
    void requiredReferenceBlocksProceed()
    {
        Till till;
        till.state.catalogue().paymentMethods.append(Till::bankTransfer());
        kit::seed(till.state.checkout()).paymentMethod =
            StoredWord<PaymentKind>::fromStored(QStringLiteral("Bank Transfer"));
        CheckoutDialog* dialog = till.open();
        QVERIFY(named<QWidget>(dialog, QStringLiteral("otherPane"))->isVisible());
        QCOMPARE(till.text(QStringLiteral("otherName")), QStringLiteral("Bank Transfer"));
        QVERIFY(till.text(QStringLiteral("otherAccount")).contains(QStringLiteral("Kirralo Cafe")));
        QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::reference);
        auto* proceed = till.button(QStringLiteral("checkoutProceed"));
        QVERIFY(!proceed->isEnabled());
        QCOMPARE(proceed->text(), QStringLiteral("Enter Reference #"));
        QCOMPARE(till.text(QStringLiteral("referenceCaption")),
                 QStringLiteral("Transaction Ref / Slip # * (Required)"));
        QTest::keyClick(dialog, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("checkoutError"))->isHidden());
        QCOMPARE(till.state.order().items().size(), 1);

        tap(named<QWidget>(dialog, QStringLiteral("otherPane")), QStringLiteral("key_7"));
        QCOMPARE(till.state.checkout().transactionRef(), QStringLiteral("7"));
        QVERIFY(proceed->isEnabled());
        QCOMPARE(proceed->text(), QStringLiteral("Proceed to Paid"));
        tap(dialog, QStringLiteral("referenceClear"));
        QVERIFY(!proceed->isEnabled());
        QCOMPARE(till.text(QStringLiteral("referenceValue")), QStringLiteral("Tap to enter reference code"));
    }
};

KIRRALO_TEST_MAIN(TestCheckoutTenderPanes)
} // namespace test_checkout_tender_panes
#include "test_checkout_tender_panes.moc"
