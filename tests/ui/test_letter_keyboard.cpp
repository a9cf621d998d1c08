#include "checkout_seed.h"
#include "checkout_till.h"
#include "look_cases.h"
#include "models/payment_kind.h"
#include "models/stored_word.h"
#include "screens/checkout/checkout_dialog.h"
#include "shell/app_fonts.h"
#include "state/checkout/checkout.h"
#include "state/checkout/checkout_entry.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "widget_taps.h"

#include <QAbstractButton>
#include <QtTest>

namespace test_letter_keyboard {

// The card pane's letter keyboard for the cardholder's name, in the checkout at the till's windows.
class TestLetterKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppFonts::registerBundledFonts(); }

    // Every key shows its whole letter at the till's windows, the ten narrower keys of the top
    // row too (a button's padding once left them slivers, M reading as V); backspace keeps its
    // mark.
    void lettersShowWhole_data() { addTillWindowRows(); }
    void lettersShowWhole()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        CheckoutTill till(QStringLiteral("USD"), 12.30, size);
        till.state.settings().setLanguage(language);
        till.state.settings().enableCardPaymentMethod = true;
        kit::seed(till.state.checkout()).paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("Card"));
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::cardName);
        QTest::qWait(50); // posted layout passes, as on screen
        saveScreenshot(&till.stack, QStringLiteral("checkout-letters-") + row.tag);
        for (const QChar letter : QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM")) {
            auto* key = named<QAbstractButton>(dialog, QStringLiteral("letter_") + letter);
            QVERIFY(key && key->isVisible());
            // The face, as the key paints it, with room beside the letter.
            const int needed = QFontMetrics(key->font()).horizontalAdvance(letter) + 8;
            QVERIFY2(
                key->width() >= needed,
                qPrintable(QStringLiteral("%1 is %2 px wide, needs %3").arg(letter).arg(key->width()).arg(needed)));
            QVERIFY(key->contentsRect().width() >= needed);
        }
        auto* back = named<QAbstractButton>(dialog, QStringLiteral("letter_back"));
        QVERIFY(back && back->isVisible() && !back->icon().isNull());
        // In light red (FEE2E2) beside the letters, away from its icon and border.
        const QImage face = back->grab().toImage();
        QCOMPARE(face.pixelColor(8, face.height() / 2).name(), QStringLiteral("#fee2e2"));
    }
};

KIRRALO_TEST_MAIN(TestLetterKeyboard)
} // namespace test_letter_keyboard
#include "test_letter_keyboard.moc"
