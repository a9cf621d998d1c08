#include "checkout_till.h"
#include "ink_pixels.h"
#include "look_cases.h"
#include "sale_screen.h"
#include "screens/cart/cart_lines_list.h"
#include "screens/cart/cart_panel.h"
#include "screens/checkout/checkout_dialog.h"
#include "state/checkout/checkout.h"
#include "state/store_profile/store_profile.h"
#include "test_registry.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "widget_taps.h"
#include "word_cuts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

namespace test_till_fit {

using namespace saleScreen;

// The sale screen and the checkout at the till's smallest window in each language: no button or
// amount is cut by the window or by the pane it sits in, and a row that scrolls sideways says so.
//
// CTest runs it offscreen. Font metrics differ on an X display, so run it there too:
//   Xvfb :71 -screen 0 1024x768x24 &
//   QT_QPA_PLATFORM=xcb DISPLAY=:71 XDG_RUNTIME_DIR=/tmp/xdg build/tests/tests_ui test_till_fit
namespace {

QRect placeIn(const QWidget* widget, const QWidget* window)
{
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

// Where `widget` names itself in a message.
QString nameOf(const QWidget* widget)
{
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(), text.left(40));
}

// The widths the text and icon of a button or label take as painted in its face; 0 for a text that
// wraps or gives way at its end by design.
int inkWidth(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        int width = button->fontMetrics().horizontalAdvance(button->text());
        if (!button->icon().isNull())
            width += button->iconSize().width() + (button->text().isEmpty() ? 0 : 4);
        return width;
    }
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (!label || label->wordWrap() || qobject_cast<const ElidedLabel*>(label) || Qt::mightBeRichText(label->text()))
        return 0;
    if (!label->pixmap().isNull())
        return label->pixmap().deviceIndependentSize().toSize().width();
    return label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() + qMax(0, label->indent());
}

// The room a button's or label's face leaves its text, as its style pads and frames it here.
QRect faceRoom(QWidget* widget)
{
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->contentsRect();
    return widget->rect();
}

// Every shown button and label under `root` whose ink is cut: by the window, by a widget it sits
// in (a scroll area that scrolls up and down cuts nothing sideways-free: only its sides count), or
// by its own face. `sideways` is a scroll area whose sides may cut, having said that it scrolls.
QStringList cutInk(QWidget* root, const QWidget* sideways = nullptr)
{
    const QWidget* window = root->window();
    QStringList cut;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !(qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)))
            continue;
        const QRect at = placeIn(widget, window);
        QRect room = window->rect();
        bool scrolled = false;
        for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
            const QRect box = placeIn(up, window);
            const auto* area =
                up->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(up->parentWidget()) : nullptr;
            if (area && up == area->viewport()) {
                if (area == sideways)
                    scrolled = true;
                if (!scrolled) // up and down, what scrolls out of view is not cut
                    room &= QRect(box.left(), room.top(), box.width(), room.height());
                continue;
            }
            room &= box;
        }
        if (!scrolled && (at.left() < room.left() || at.right() > room.right()))
            cut << QStringLiteral("%1 at %2..%3, room %4..%5")
                       .arg(nameOf(widget))
                       .arg(at.left())
                       .arg(at.right())
                       .arg(room.left())
                       .arg(room.right());
        const int ink = inkWidth(widget);
        const QRect face = faceRoom(widget);
        if (ink > face.width())
            cut << QStringLiteral("%1 needs %2 px, has %3").arg(nameOf(widget)).arg(ink).arg(face.width());
    }
    return cut;
}

// A cart a busy table runs up: long names in every language and a long Khmer option, four-figure
// prices and discounts, and lines the kitchen has not seen yet; wine bought by the barrel, whose
// six-figure discount is too wide for its chip to stand left of the line's buttons. A store that
// counts in riel has the same amounts in riel.
void fillLongCart(PosState& state, const QString& base)
{
    const double rate = 4000;
    StoreProfile& profile = state.profile();
    profile.overrideStoreProfile = false;
    profile.webadmin.baseCurrency = baseCurrencyOf(base);
    profile.webadmin.exchangeRate = rate;
    profile.activate();
    const double unit = base == QLatin1String("KHR") ? rate : 1;
    state.settings().enableTax = true;
    state.settings().taxPercentage = 10;
    CartItem platter = kit::cartLine(40, QStringLiteral("ឈុតម្ហូបសមុទ្រអាំងពិសេសសម្រាប់គ្រួសារ Seafood Family Platter 海鲜拼盘"),
                                     1249.5 * unit, 2);
    platter.discountType = DiscountType::percentage;
    platter.discountValue = 10;
    CartItem wine =
        kit::cartLine(41, QStringLiteral("Château Margaux Grand Cru Classé 2015 (Barrel)"), 189000 * unit, 1);
    wine.discountType = DiscountType::fixedAmount;
    wine.discountValue = 112575 * unit;
    CartItem tea = kit::cartLine(42, QStringLiteral("តែបៃតងម៉ាត់ឆាទឹកដោះគោដូងក្រអូប 抹茶椰奶绿茶拿铁"), 3.25 * unit, 12);
    CartItem noodles = kit::cartLine(43, QStringLiteral("នំបញ្ចុកសម្លខ្មែរសាច់មាន់ពិសេសរបស់យើងជាមួយបន្លែស្រស់"), 4.5 * unit, 1);
    noodles.selectedModifiers = {
        CartItemModifier{0, QStringLiteral("ទឹកជ្រលក់ម្ទេសខ្ញីពិសេសរបស់យើងសម្រាប់សាច់អាំងនិងត្រីចៀន"), 0.5 * unit}};
    CartItem rice = kit::cartLine(44, QStringLiteral("我们的特制香辣海鲜炒饭配新鲜时令蔬菜和荷包蛋"), 6.75 * unit, 1);
    CartItem chicken = kit::cartLine(
        45, QStringLiteral("Grilled Chicken Breast with Garlic Butter Sauce and Seasonal Vegetables"), 8.25 * unit, 1);
    auto seed = kit::seed(state.order());
    seed.items = {platter, wine, tea, noodles, rice, chicken};
    seed.activeOrderId = 12;
    seed.activeOrderStatus = StoredWord<OrderStatus>(OrderStatus::pending);
}

} // namespace

class TestTillFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpProgram(); }

    void saleScreenFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("base");
        for (const char* language : {"kh", "en", "zh"})
            for (const QSize size : {QSize(1024, 768), QSize(1366, 768)})
                for (const char* base : {"USD", "KHR"})
                    QTest::addRow("%s-%dx%d-%s", language, size.width(), size.height(), base)
                        << QString::fromLatin1(language) << size << QString::fromLatin1(base);
    }
    void saleScreenFits()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, base);
        const LookRow row(language, false, size);
        PosState state;
        fillSellingStore(state);
        state.settings().setLanguage(language);
        fillLongCart(state, base);
        Shown shown(state, size);
        state.notify();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.stack));
        QTRY_VERIFY(shown.list->isVisible());
        QTest::qWait(0);
        QCoreApplication::processEvents(); // the layout's posted passes
        saveScreenshot(&shown.stack, QStringLiteral("till-fit-sale-") + QLatin1String(QTest::currentDataTag()));

        // The cart's column keeps inside the window, and its content inside the column.
        const QRect panel = placeIn(shown.panel, &shown.stack);
        QVERIFY2(shown.stack.rect().contains(panel), qPrintable(QStringLiteral("cart ends at %1").arg(panel.right())));
        auto* scroll = named<QScrollArea>(shown.panel, QStringLiteral("cartPanelScroll"));
        QVERIFY(scroll);
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                 qPrintable(QStringLiteral("content %1 wide in %2")
                                .arg(scroll->widget()->width())
                                .arg(scroll->viewport()->width())));
        const QStringList cut = cutInk(shown.screen);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

        // The long names and options wrap between words: Khmer between its words, English at its
        // spaces, Chinese between its characters; never inside a word, and nothing is lost.
        QStringList cutWords;
        int wrapped = 0;
        for (int line = 0; line < state.order().items().size(); ++line) {
            const CartItem& item = state.order().items().at(line);
            const QList<QStringList> pieces = shown.list->shownText(line);
            QCOMPARE(pieces.size(), 1 + item.selectedModifiers.size());
            cutWords << wordsCut(item.productName(), pieces.first());
            for (qsizetype m = 1; m < pieces.size(); ++m)
                cutWords << wordsCut(pieces.at(m).join(QString()), pieces.at(m));
            wrapped += pieces.first().size() > 1 ? 1 : 0;
        }
        QVERIFY2(wrapped >= 3, "the long names should wrap at this width");
        QVERIFY2(cutWords.isEmpty(), qPrintable(cutWords.join(QLatin1Char('\n'))));

        // Each line's buttons and amounts lie inside the list as it shows, every amount whole.
        const QPoint origin = shown.list->viewport()->mapTo(&shown.stack, QPoint(0, 0));
        const QRect lines = QRect(origin, shown.list->viewport()->size()) & placeIn(scroll->viewport(), &shown.stack);
        const MoneyFormat money = state.money();
        const auto inside = [&lines](const QRect& at) {
            return lines.left() <= at.left() && at.right() <= lines.right();
        };
        for (int line = 0; line < state.order().items().size(); ++line) {
            const CartItem& item = state.order().items().at(line);
            for (const auto part : {CartLinesList::Part::discount, CartLinesList::Part::comment,
                                    CartLinesList::Part::minus, CartLinesList::Part::plus}) {
                const QRect at = shown.list->partRect(line, part).translated(origin);
                QVERIFY2(inside(at),
                         qPrintable(QStringLiteral("line %1 part %2 at %3..%4 in %5..%6")
                                        .arg(line)
                                        .arg(int(part))
                                        .arg(at.left())
                                        .arg(at.right())
                                        .arg(lines.left())
                                        .arg(lines.right())));
            }
            const QStringList whole{money.formatPrice(item.total(money.decimals())),
                                    money.formatPrice(item.product.price)};
            const QList<CartLinesList::Amount> amounts = shown.list->amountsShown(line);
            QCOMPARE(amounts.size(), item.discountValue > 0 ? 3 : 2);
            for (int i = 0; i < amounts.size(); ++i) {
                const CartLinesList::Amount& amount = amounts.at(i);
                const QString what = QStringLiteral("line %1 \"%2\" in %3 px at %4..%5")
                                         .arg(line)
                                         .arg(amount.text)
                                         .arg(amount.box.width())
                                         .arg(amount.box.left() + origin.x())
                                         .arg(amount.box.right() + origin.x());
                if (i < whole.size())
                    QVERIFY2(amount.text == whole.at(i), qPrintable(what));
                else
                    QVERIFY2(!amount.text.contains(QChar(0x2026)), qPrintable(what));
                QVERIFY2(QFontMetrics(amount.font).horizontalAdvance(amount.text) <= amount.box.width(),
                         qPrintable(what));
                QVERIFY2(inside(amount.box.translated(origin)), qPrintable(what));
            }
        }
        shown.list->scrollToTop(); // the first lines, which the grab above has scrolled past
        saveScreenshot(&shown.stack,
                       QStringLiteral("till-fit-sale-") + QLatin1String(QTest::currentDataTag())
                           + QStringLiteral("-top"));
    }

    // The checkout over the same window: the totals of a coffee, a lunch, a table and a banquet
    // in dollars, and a banquet's in riel; the quick-cash row of each currency.
    void checkoutFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("total");
        for (const char* language : {"kh", "en", "zh"})
            for (const QSize size : {QSize(1024, 768), QSize(1366, 768)}) {
                for (const double total : {1.50, 12.30, 123.45, 9999.99})
                    QTest::addRow("%s-%dx%d-%.2f", language, size.width(), size.height(), total)
                        << QString::fromLatin1(language) << size << QStringLiteral("USD") << total;
                QTest::addRow("%s-%dx%d-riel", language, size.width(), size.height())
                    << QString::fromLatin1(language) << size << QStringLiteral("KHR") << 40999959.0;
            }
    }
    void checkoutFits()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, base);
        QFETCH(double, total);
        const LookRow row(language, false, size);
        CheckoutTill till(base, total, size);
        till.state.settings().setLanguage(language);
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        auto* quick = dialog->findChild<QScrollArea*>(QStringLiteral("quickCashRow"));
        QVERIFY(quick);
        for (const QString field : {QStringLiteral("cashUsdField"), QStringLiteral("cashKhrField")}) {
            tap(dialog, field);
            QCoreApplication::processEvents();
            const QString picture =
                QStringLiteral("till-fit-checkout-%1-%2-%3").arg(row.tag, QTest::currentDataTag(), field);
            saveScreenshot(&till.stack, picture);
            const QStringList cut = cutInk(dialog, quick);
            QVERIFY2(cut.isEmpty(), qPrintable(field + QStringLiteral(": ") + cut.join(QLatin1Char('\n'))));

            // A row longer than its pane shows a chevron at the side that cuts it, and only there.
            auto* more = named<QWidget>(quick, QStringLiteral("moreRight"));
            auto* back = named<QWidget>(quick, QStringLiteral("moreLeft"));
            QVERIFY(more && back);
            QScrollBar* bar = quick->horizontalScrollBar();
            const bool longer = quick->widget()->width() > quick->viewport()->width();
            QCOMPARE(bar->maximum() > 0, longer);
            QCOMPARE(more->isVisible(), longer);
            QVERIFY(!back->isVisible());
            if (!longer)
                continue;
            const AppTheme& theme = AppTheme::light();
            QVERIFY2(inkPixels(more, theme.textSecondary, theme.card) >= 8, "the chevron draws no ink");
            QVERIFY(placeIn(quick, &till.stack).contains(placeIn(more, &till.stack)));
            QTest::mouseClick(more, Qt::LeftButton);
            QTRY_VERIFY(back->isVisible());
            bar->setValue(bar->maximum());
            QTRY_VERIFY(!more->isVisible());
            saveScreenshot(&till.stack, picture + QStringLiteral("-end"));
        }
    }
};

KIRRALO_TEST_MAIN(TestTillFit)
} // namespace test_till_fit
#include "test_till_fit.moc"
