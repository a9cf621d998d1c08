#include "checkout_till.h"
#include "l10n/app_localizations.h"
#include "models/payment_kind.h"
#include "models/stored_word.h"
#include "screens/checkout/checkout_dialog.h"
#include "screens/checkout/checkout_tender_row.h"
#include "shell/app_fonts.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "test_support.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "widget_taps.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace test_checkout_tender_row {

// The checkout's tender row: a back-office tender's colour and icon, tiles that share one row and
// scroll sideways when they do not fit, and names that end in an ellipsis with a tip.

namespace {
using Till = CheckoutTill;
} // namespace

class TestCheckoutTenderRow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppFonts::registerBundledFonts();
        QLocale::setDefault(QLocale(QLocale::English));
    }

    // A back-office tender's colour and icon, as its record writes them.
    void tenderColourAndIcon_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QColor>("shown");
        QTest::addColumn<int>("kind");
        const QColor fallback(0x4F, 0x46, 0xE5);
        using K = AppIcons::Kind;
        const auto row = [](const char* name, const char* colour, const char* icon, const char* type, QColor shown,
                            K kind) {
            QTest::newRow(name) << QString::fromUtf8(colour) << QString::fromUtf8(icon) << QString::fromUtf8(type)
                                << shown << int(kind);
        };
        row("six digits, credit card", "#0EA5E9", "credit-card", "Custom", QColor(0x0E, 0xA5, 0xE9), K::creditCard);
        row("eight digits, id card", "800EA5E9", "idcard", "Custom", QColor(0x0E, 0xA5, 0xE9, 0x80), K::membershipCard);
        row("absent, qr code", "", "qrcode", "Custom", fallback, K::qrCode);
        row("not hexadecimal, bank by type", "#teal", "", "Bank", fallback, K::bank);
        row("three digits: transparent", "#FFF", " Wallet ", "Custom", QColor::fromRgba(0x00000FFF), K::wallet);
        row("cash icon", "#10b981", "money", "Custom", QColor(0x10, 0xB9, 0x81), K::banknotes);
        row("swap", "#10b981", "swap_horiz", "Custom", QColor(0x10, 0xB9, 0x81), K::swap);
        row("no type: custom, a wallet", "", "", "", fallback, K::wallet);
        row("mobile", "", "", "Mobile", fallback, K::wallet);
        row("bank before mobile", "", "", "Mobile Banking", fallback, K::bank);
    }

    void tenderColourAndIcon()
    {
        QFETCH(QString, colour);
        QFETCH(QString, icon);
        QFETCH(QString, type);
        QFETCH(QColor, shown);
        QFETCH(int, kind);
        QCOMPARE(CheckoutTenderRow::tenderColour(colour, QColor(0x4F, 0x46, 0xE5)).rgba(), shown.rgba());
        QCOMPARE(int(CheckoutTenderRow::tenderIcon(icon, type)), kind);
    }

    // The tender tabs: equal tiles sharing the row's width less 16 px, none under 100 px, in one
    // row that scrolls sideways when tiles of 100 px and their 4 px margins do not fit; the keys
    // reach and choose a tile out of sight; a name too long for its tile ends in an ellipsis.
    void tenderTilesShareOneRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("extra"); // back-office tenders beside the three built-in tabs
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1366 two tabs fit") << QSize(1366, 768) << -1 << false;
        QTest::newRow("1366 three tabs fit") << QSize(1366, 768) << 0 << false;
        QTest::newRow("1024 seven tabs at the least width") << QSize(1024, 768) << 4 << true;
        QTest::newRow("narrow one column, five tabs") << QSize(600, 1000) << 2 << true;
    }

    void tenderTilesShareOneRow()
    {
        QFETCH(QSize, size);
        QFETCH(int, extra);
        QFETCH(bool, scrolls);
        Till till(QStringLiteral("USD"), 12.30, size);
        till.state.settings().enableMembershipCard = extra >= 0;
        // Choosing KHQR asks the gateway for a code: a closed port answers at once.
        till.state.settings().abaApiUrl = QStringLiteral("http://127.0.0.1:1/purchase");
        const QString longName = QStringLiteral("Wing Money Transfer Wallet Account");
        for (int i = 0; i < extra; ++i) {
            PaymentMethod transfer = Till::bankTransfer();
            transfer.id = 20 + i;
            transfer.name = i == 0 ? longName : QStringLiteral("Bank %1").arg(i);
            transfer.code = QStringLiteral("B%1").arg(i);
            till.state.catalogue().paymentMethods.append(transfer);
        }
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        QTest::qWait(50); // posted layout passes
        auto* row = named<QScrollArea>(dialog, QStringLiteral("checkoutTenderRow"));
        const QList<QPushButton*> tiles = row->widget()->findChildren<QPushButton*>(QRegularExpression("^tender_"));
        const int count = std::max(extra, 0) + (extra >= 0 ? 3 : 2);
        QCOMPARE(tiles.size(), count);
        const int width = row->viewport()->width();
        QVERIFY(width > 200);
        const int tile = std::max(100, (width - 16) / count);
        QCOMPARE(scrolls, (width - 16) / count < 100);
        const int margin = scrolls ? 4 : 2; // apart from each other and the ends
        int free = margin;                  // where the next tile may start
        for (QPushButton* button : tiles) {
            QVERIFY(button->isVisible());
            QCOMPARE(button->width(), tile);
            QCOMPARE(button->y(), tiles.first()->y());
            QVERIFY2(button->x() >= free, qPrintable(button->objectName()));
            free = button->x() + tile + 2 * margin;
        }
        QVERIFY(free - margin <= row->widget()->width());
        QCOMPARE(row->horizontalScrollBar()->maximum() > 0, scrolls);
        QVERIFY(tiles.last()->height() >= AppTheme::Size::touch);
        // The whole tile row stands inside the visible row, bar and all.
        QVERIFY(row->viewport()->height() >= tiles.first()->height());
        if (extra > 0) {
            auto* wing = named<QPushButton>(dialog, QStringLiteral("tender_") + longName);
            auto* name = named<QLabel>(wing, QStringLiteral("tenderName"));
            QVERIFY(name->text().endsWith(QChar(0x2026)));
            QCOMPARE(wing->toolTip(), longName);
            QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) < tile);
            QVERIFY(wing->rect().contains(name->geometry()));
        }

        // To the last tile by keys: it scrolls into sight and Enter chooses it.
        QTest::keyClick(dialog, Qt::Key_Backtab);
        QTRY_VERIFY(tiles.first()->hasFocus());
        for (int i = 1; i < count; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QVERIFY(tiles.last()->hasFocus());
        const QRect seen(tiles.last()->mapTo(row->viewport(), QPoint(0, 0)), tiles.last()->size());
        QVERIFY(row->viewport()->rect().contains(seen));
        QTest::keyClick(tiles.last(), Qt::Key_Return);
        QCOMPARE(till.state.checkout().paymentMethod().text(), tiles.last()->property("tenderKey").toString());
        QVERIFY(tiles.last()->isChecked());
    }

    // The tender row at both window sizes in Khmer and English: the built-in three, and four
    // scrolled to either end.
    void lookTenders_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("transfer");
        QTest::newRow("km 1024") << "km" << QSize(1024, 768) << true;
        QTest::newRow("km 1366") << "km" << QSize(1366, 768) << true;
        QTest::newRow("en 1024") << "en" << QSize(1024, 768) << true;
        QTest::newRow("en 1366") << "en" << QSize(1366, 768) << true;
        QTest::newRow("km 1024 built-in") << "km" << QSize(1024, 768) << false;
        QTest::newRow("en 1366 built-in") << "en" << QSize(1366, 768) << false;
    }

    void lookTenders()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("KIRRALO_SCREENSHOTS not set");
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, transfer);
        const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
        Till till(QStringLiteral("USD"), 12.30, size);
        till.state.settings().setLanguage(language);
        if (transfer) {
            PaymentMethod method = Till::bankTransfer();
            method.name = QStringLiteral("Wing Money Transfer Wallet Account");
            till.state.catalogue().paymentMethods.append(method);
        }
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        saveScreenshot(&till.stack, QStringLiteral("checkout_tenders_") + tag);
        QScrollBar* bar = named<QScrollArea>(dialog, QStringLiteral("checkoutTenderRow"))->horizontalScrollBar();
        bar->setValue(bar->maximum());
        saveScreenshot(&till.stack, QStringLiteral("checkout_tenders_end_") + tag);
    }

    // ---- KHQR ---------------------------------------------------------------------------------
};

KIRRALO_TEST_MAIN(TestCheckoutTenderRow)
} // namespace test_checkout_tender_row
#include "test_checkout_tender_row.moc"
