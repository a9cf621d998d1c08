/*
 * Pins down, language by language, the exact texts that SaleCompletion and Checkout give for a
 * refused membership card, a failed card charge and a tender. The slots ending in _data fill a
 * table, and Qt Test then runs the slot of the same name once per row, which reads its values with
 * QFETCH. Those slots set up an InterfaceLanguage first, because the calls that yield the text
 * take no language of their own. The expected strings are whole literals, so a change to a
 * translation, a colon or the money format fails a row here.
 */
#include "models/card_status.h"
#include "models/membership_card.h"
#include "models/payment_kind.h"
#include "models/stored_word.h"
#include "state/checkout/checkout.h"
#include "state/sale_completion/sale_completion.h"
#include "test_registry.h"
#include "test_support.h"

#include <QLocale>
#include <QString>
#include <QtTest>

namespace test_shown_sale_texts {

namespace {
// Builds a card that varies only in status and balance. The fixed number is part of the expected
// refusal texts, so changing MB-0001 here means changing those rows too.
MembershipCard card(const QString& status, double balance = 25.0)
{
    MembershipCard c;
    c.id = 7;
    c.cardNumber = QStringLiteral("MB-0001");
    // The status goes in as the raw stored word, which lets a row use a word outside the known
    // ones, such as Suspended, and read it back later through text().
    c.status = StoredWord<CardStatus>::fromStored(status);
    c.balance = balance;
    return c;
}
} // namespace

// What the cashier reads on the pay path, in each language: the card's status as a word of that
// language after the language's own colon, the back office's reason without the client's mark,
// and tender names in the cashier's language except the bank's brand and a tender's own name.
class TestShownSaleTexts : public QObject {
    Q_OBJECT
private slots:
    void cardRefusal_data()
    {
        // The total is not a column: cardRefusal() asks for 5.0 throughout. Rows with a balance of
        // 25.0 can therefore be refused only for their status, and the Active rows with 4.99 only
        // for their balance.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blocked, English")
            << "en"
            << "Blocked" << 25.0 << "Membership Card (MB-0001) cannot be used for payment. Current status: Blocked";
        QTest::newRow("blocked, Khmer") << "km"
                                        << "Blocked" << 25.0
                                        << "កាតសមាជិក (MB-0001) មិនអាចប្រើសម្រាប់ការបង់ប្រាក់បានទេ។ "
                                           "ស្ថានភាពបច្ចុប្បន្ន៖ ត្រូវបានបិទ";
        QTest::newRow("blocked, Chinese") << "zh"
                                          << "Blocked" << 25.0 << "会员卡 (MB-0001) 无法用于付款。当前状态：已冻结";
        // Marked expired by the back office before its date has passed.
        QTest::newRow("expired word, Khmer") << "km"
                                             << "Expired" << 25.0
                                             << "កាតសមាជិក (MB-0001) មិនអាចប្រើសម្រាប់ការបង់ប្រាក់បានទេ។ "
                                                "ស្ថានភាពបច្ចុប្បន្ន៖ ផុតកំណត់";
        QTest::newRow("expired word, Chinese")
            << "zh"
            << "Expired" << 25.0 << "会员卡 (MB-0001) 无法用于付款。当前状态：已过期";
        // A word the table does not hold is shown as the back office sent it.
        QTest::newRow("unknown word, Khmer") << "km"
                                             << "Suspended" << 25.0
                                             << "កាតសមាជិក (MB-0001) មិនអាចប្រើសម្រាប់ការបង់ប្រាក់បានទេ។ "
                                                "ស្ថានភាពបច្ចុប្បន្ន៖ Suspended";
        // One cent short: 4.99 on the card against a total of 5.0. The text carries both amounts
        // with two decimals, so 5.0 reads as $5.00.
        QTest::newRow("short, English") << "en"
                                        << "Active" << 4.99
                                        << "Amount exceeds available balance ($4.99 available, $5.00 required)";
        // Only the sentence is in Khmer here; the amounts in brackets keep their English words.
        QTest::newRow("short, Khmer") << "km"
                                      << "Active" << 4.99
                                      << "ចំនួនទឹកប្រាក់លើសសមតុល្យដែលមាន ($4.99 available, $5.00 required)";
    }
    void cardRefusal()
    {
        QFETCH(QString, language);
        QFETCH(QString, status);
        QFETCH(double, balance);
        QFETCH(QString, shown);
        // Must exist before the text is asked for. It is a named object, not a temporary, so it
        // lives until the end of the slot and covers the comparison below.
        const InterfaceLanguage shownIn(QLocale(language).language());
        const MembershipCard refused = card(status, balance);

        const std::optional<SaleCompletion::Result> refusal = SaleCompletion::paymentCardRefusal(refused, 5.0);

        // Has to come before the message is read: a failed QVERIFY leaves the slot, so an empty
        // optional is not dereferenced on the next line.
        QVERIFY(refusal.has_value());
        QCOMPARE(refusal->message(), shown);
        QCOMPARE(refused.status.text(), status); // the record keeps the back office's word
    }

    void activeCardThatCoversTheTotalIsNotRefused()
    {
        // The boundary case: the helper's default balance of 25.0 equals the total, and an exact
        // match must still pay. An empty optional means that there is no refusal.
        QVERIFY(!SaleCompletion::paymentCardRefusal(card(QStringLiteral("Active")), 25.0).has_value());
    }

    // The reason the back office gave for a refused charge follows the sentence; its English is
    // translated only where the table holds it.
    void chargeError_data()
    {
        // "raised" is the error text as it arrives, with its "Exception: " mark; "shown" is the
        // whole message, where that mark must be gone.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("raised");
        QTest::addColumn<QString>("shown");
        QTest::newRow("English") << "en"
                                 << "Exception: Card locked"
                                 << "Membership payment recording error: Card locked";
        QTest::newRow("Khmer") << "km"
                               << "Exception: Card locked"
                               << "កំហុសក្នុងការកត់ត្រាការបង់ប្រាក់ដោយកាតសមាជិក៖ Card locked";
        // The table has no Chinese row for this sentence: the Khmer one stands in.
        QTest::newRow("Chinese") << "zh"
                                 << "Exception: Card locked"
                                 << "កំហុសក្នុងការកត់ត្រាការបង់ប្រាក់ដោយកាតសមាជិក៖ Card locked";
        // The fallback works text by text, not for the message as a whole: the sentence falls back
        // to Khmer while the reason, which has a Chinese row, appears in Chinese.
        QTest::newRow("a reason the table holds, Chinese") << "zh"
                                                           << "Exception: Amount exceeds available balance"
                                                           << "កំហុសក្នុងការកត់ត្រាការបង់ប្រាក់ដោយកាតសមាជិក៖ 金额超过可用余额";
    }
    void chargeError()
    {
        QFETCH(QString, language);
        QFETCH(QString, raised);
        QFETCH(QString, shown);
        const InterfaceLanguage shownIn(QLocale(language).language());
        SaleCompletion::Result result;
        // The result is put together by hand, without a sale: the key selects the sentence and the
        // detail is the reason placed after it.
        result.errorKey = QStringLiteral("membership_payment_error");
        // Takes the mark off, so "Exception: Card locked" becomes "Card locked". The language is
        // already set at this point, so a reason with a translation can be shown in it.
        result.errorDetail = SaleCompletion::shownError(raised);

        QCOMPARE(result.message(), shown);
    }

    void tenderNames_data()
    {
        // "key" is the stored kind of the tender and "name" the name it carries. Both are needed,
        // since the same key gives different texts for different names: Cash named "Cash" is
        // translated, Cash named "Cash (Riel)" is not.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cash, Khmer") << "km"
                                     << "Cash"
                                     << "Cash"
                                     << "សាច់ប្រាក់";
        QTest::newRow("cash, Chinese") << "zh"
                                       << "Cash"
                                       << "Cash"
                                       << "现金";
        QTest::newRow("cash, English") << "en"
                                       << "Cash"
                                       << "Cash"
                                       << "Cash";
        QTest::newRow("card, Khmer") << "km"
                                     << "Card"
                                     << "Card"
                                     << "កាត";
        // The name merely repeats the key, so the raw word MembershipCard must not reach the
        // cashier.
        QTest::newRow("membership key, Khmer") << "km"
                                               << "MembershipCard"
                                               << "MembershipCard"
                                               << "កាតសមាជិក";
        QTest::newRow("membership tile, English") << "en"
                                                  << "MembershipCard"
                                                  << "Member Card"
                                                  << "Member Card";
        // Here the stored key is itself "Member Card" instead of MembershipCard; it must lead to
        // the same translated word.
        QTest::newRow("membership by name, Chinese") << "zh"
                                                     << "Member Card"
                                                     << "Member Card"
                                                     << "会员卡";
        QTest::newRow("QR, Khmer") << "km"
                                   << "QR"
                                   << "ABA KHQR"
                                   << "ABA KHQR";
        // With only the bare key as its name, the tender still shows the bank's brand, the same
        // text as in the row above where the name already holds it.
        QTest::newRow("QR order, Chinese") << "zh"
                                           << "QR"
                                           << "QR"
                                           << "ABA KHQR";
        // A system cash tender the owner named stays as named; so does a tender of its own.
        QTest::newRow("named cash tender, Khmer") << "km"
                                                  << "Cash"
                                                  << "Cash (Riel)"
                                                  << "Cash (Riel)";
        // The key is none of the system's kinds, so there is nothing to translate and the name
        // comes back unchanged.
        QTest::newRow("own tender, Khmer") << "km"
                                           << "Wing Money"
                                           << "Wing Money"
                                           << "Wing Money";
    }
    void tenderNames()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const InterfaceLanguage shownIn(QLocale(language).language());

        QCOMPARE(Checkout::shownTenderName(StoredWord<PaymentKind>::fromStored(key), name), shown);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestShownSaleTexts)
} // namespace test_shown_sale_texts
#include "test_shown_sale_texts.moc"
