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

    // Every letter key is as wide and as tall as the others, whichever row it is on; the rows keep
    // a keyboard's stagger.
    void keysAreAlike_data() { addTillWindowRows(); }
    void keysAreAlike()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const LookRow row(language, false, size);
        CheckoutTill till(QStringLiteral("USD"), 12.30, size);
        till.state.settings().setLanguage(language);
        till.state.settings().enableCardPaymentMethod = true;
        till.state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("Card"));
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::cardName);
        QTest::qWait(50); // posted layout passes, as on screen
        saveScreenshot(&till.stack, QStringLiteral("checkout-letters-") + row.tag);
        QRect q;
        for (const QChar letter : QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM")) {
            auto* key = named<QAbstractButton>(dialog, QStringLiteral("letter_") + letter);
            QVERIFY(key && key->isVisible());
            const QRect at(key->mapTo(dialog, QPoint()), key->size());
            if (letter == QLatin1Char('Q'))
                q = at;
            QVERIFY2(qAbs(at.width() - q.width()) <= 1 && at.height() == q.height(),
                     qPrintable(QStringLiteral("%1 is %2x%3, Q %4x%5")
                                    .arg(letter)
                                    .arg(at.width())
                                    .arg(at.height())
                                    .arg(q.width())
                                    .arg(q.height())));
        }
        const auto left = [&](const char* name) {
            auto* key = named<QAbstractButton>(dialog, QString::fromLatin1(name));
            return key->mapTo(dialog, QPoint()).x();
        };
        QVERIFY(left("letter_Q") < left("letter_A") && left("letter_A") < left("letter_W"));
        QVERIFY(left("letter_A") < left("letter_Z") && left("letter_Z") < left("letter_S"));
    }
};

KIRRALO_TEST_MAIN(TestLetterKeyboard)
} // namespace test_letter_keyboard
#include "test_letter_keyboard.moc"
