// The five views of the customer display, each built afresh from the current snapshot.
#include "screens/devices/secondary_display_screen.h"

#include "models/payment_kind.h"
#include "services/picture_loader.h"
#include "services/shown_text.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"
#include "ui/kit/word_wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// How the display shows the tender the till sent; a tender that is not built in shows its name.
enum class TenderView { cash, card, qr, membershipCard, other };

// Sorts the till's free text into the few layouts the display has. Text that names no PaymentKind
// is not an error: it becomes `other`, and the callers then show the text itself.
TenderView tenderView(const QString& paymentMethod)
{
    const std::optional<PaymentKind> kind = fromText<PaymentKind>(paymentMethod);
    if (!kind)
        return TenderView::other;
    switch (*kind) {
    case PaymentKind::cash: return TenderView::cash;
    case PaymentKind::card: return TenderView::card;
    case PaymentKind::qr: return TenderView::qr;
    case PaymentKind::membershipCard: return TenderView::membershipCard;
    // These two are known kinds but have no layout of their own, so they share the generic one
    // with tenders that are not built in.
    case PaymentKind::unpaidBill:
    case PaymentKind::orderPass: return TenderView::other;
    }
    // The switch has no default, which lets the compiler warn when a PaymentKind is added and not
    // placed here. This line serves only a value outside the enumerators.
    return TenderView::other;
}

// The tender's name on the display, given the display language's words for cash and card.
QString tenderName(const QString& paymentMethod, const QString& cashWord, const QString& cardWord)
{
    // Only cash and card take the words passed in. A membership card keeps the till's raw text
    // here, in the checkout pill, while buildTenderPane uses a translated heading for it.
    switch (tenderView(paymentMethod)) {
    case TenderView::qr: return QStringLiteral("ABA KHQR");
    case TenderView::cash: return cashWord;
    case TenderView::card: return cardWord;
    case TenderView::membershipCard:
    case TenderView::other: return paymentMethod;
    }
    return paymentMethod;
}
using T = AppTheme;

constexpr int logoSide = 128;
constexpr int thankYouWidth = 500;

QLabel* label(const QString& text, int size, const AppTheme& theme, Look::Ink ink, int weight = T::Weight::regular)
{
    return textLabel(text, size, theme, ink, weight, nullptr);
}

// A product's name or option, wrapped between words (Khmer too) rather than cut.
QLabel* wordsLabel(const QString& text, int size, const AppTheme& theme, Look::Ink ink, int weight = T::Weight::regular)
{
    auto* label = new WordWrapLabel(text);
    Look::text(label, theme, size, ink, weight);
    return label;
}

// Changes the label it is given and returns the same one, so it can be wrapped around label()
// inside an addWidget call.
QLabel* centred(QLabel* label)
{
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The ink is painted into the pixmap here, so an icon cannot follow a later change of theme. That
// works because redraw builds all widgets again for each snapshot.
QLabel* icon(AppIcons::Kind kind, int size, const QColor& ink)
{
    auto* l = new QLabel;
    l->setPixmap(AppIcons::pixmap(kind, size, ink));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLabel* pill(const QString& text, const QColor& ink, const QColor& face, int size = T::Type::bodyStrong)
{
    auto* l = new QLabel(text);
    Look::chipLabel(l, ink, face, size, T::Weight::semiBold, T::Radius::tile, T::Space::md, T::Space::block);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A framed box in the theme's `face` and `border`, dressed so that its labels stay clear.
QWidget* box(const QString& name, const AppTheme& theme, Look::Ink face, Look::Ink border, int radius)
{
    auto* w = new QWidget;
    w->setObjectName(name);
    w->setAttribute(Qt::WA_StyledBackground);
    Look::box(w, theme, face, border, 1, radius);
    return w;
}

// The same in a face that is no token of the theme (a tint, the white behind a code): a sheet of its
// own, which selects it by name so that its labels stay clear.
QWidget* colouredBox(const QString& name, const QColor& face, const QColor& border, int radius)
{
    auto* w = new QWidget;
    w->setObjectName(name);
    w->setAttribute(Qt::WA_StyledBackground);
    Look::box(w, face, border, 1, radius);
    return w;
}

// A hairline in the display's border colour.
QWidget* rule(const AppTheme& theme, bool vertical = false)
{
    auto* line = new QWidget;
    line->setAttribute(Qt::WA_StyledBackground);
    Look::fill(line, theme, &AppTheme::displayBorder);
    // Only the thin side is fixed; the layout stretches the other to the full length of the pane.
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

// A label at the left and its value at the right; a large row reads from across the counter.
QWidget* infoRow(const QString& caption, const QString& value, const AppTheme& theme, Look::Ink valueInk = nullptr,
                 bool large = false)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, T::Space::xs, 0, T::Space::xs);
    // A null ink means the default text colour. In a large row the caption takes the value's ink
    // as well, so the change to return stands in one colour across the row; in a normal row the
    // caption keeps the soft ink.
    const Look::Ink ink = valueInk ? valueInk : &AppTheme::displayInk;
    layout->addWidget(label(caption, large ? T::Type::heading : T::Type::lead, theme,
                            large ? ink : &AppTheme::displayInkSoft, large ? T::Weight::bold : T::Weight::regular));
    // The stretch takes up the spare width, which keeps captions at the left edge and amounts at
    // the right one whatever their length.
    layout->addStretch();
    auto* amount = label(value, large ? T::Type::titleLarge : T::Type::lead, theme, ink,
                         large ? T::Weight::bold : T::Weight::semiBold);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(amount);
    return row;
}

// A page with two faint circles in opposite corners.
class DecoratedPage : public QWidget {
public:
    explicit DecoratedPage(const QColor& tint) : m_tint(tint) { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_tint);
        // The diameter is two thirds of the shorter side. On a page of 1920 by 1080 it is 720: the
        // first circle starts at -240, -240, and the second at 1920 - 480 = 1440 and 1080 - 480 =
        // 600. Each so shows two thirds of its width and height, and the page's edge cuts off the
        // rest. It is worked out at each paint, so the circles follow a resize.
        const int d = std::min(width(), height()) * 2 / 3;
        painter.drawEllipse(QRect(-d / 3, -d / 3, d, d));
        painter.drawEllipse(QRect(width() - d * 2 / 3, height() - d * 2 / 3, d, d));
    }

private:
    QColor m_tint;
};

// Paints at twice the asked side, so a logo of 128 is drawn on 256 by 256 pixels and stays sharp
// on a dense screen. The corners outside the clip stay transparent and let the badge's own face
// show.
QPixmap circled(const QImage& image, int side)
{
    QPixmap out(side * 2, side * 2);
    // A new pixmap holds undefined pixels; without this fill the corners outside the circle would
    // show them.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, side * 2, side * 2));
    painter.setClipPath(clip);
    painter.drawImage(QRect(0, 0, side * 2, side * 2),
                      image.scaled(side * 2, side * 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    // Set only after the painting. Set earlier, it would make the painter count in logical units,
    // and the coordinates above, which are in real pixels, would be twice too large. From here on
    // the 256 pixels take up 128 units in a layout.
    out.setDevicePixelRatio(2);
    return out;
}

// Makes a widget and its column layout together. The widget is the return value and the layout
// comes back through the reference, so whatever pointer the caller passes in is overwritten;
// callers pass a null one and use it only after the call.
QWidget* pane(QBoxLayout*& layout, int margin)
{
    auto* w = new QWidget;
    layout = new QVBoxLayout(w);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(T::Space::section);
    return w;
}
} // namespace

// Takes no theme, unlike the other views, because the splash stands before any snapshot has said
// whether the display is dark. Its ink is the dark theme's in either case.
QWidget* SecondaryDisplayScreen::buildSplash()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("displaySplash"));
    auto* layout = new QVBoxLayout(page);
    auto* word = new QLabel(QStringLiteral("KIRRALO"));
    // Starts from the screen's own font, so the family set in the constructor is kept and only
    // size, weight and spacing change.
    QFont font = this->font();
    font.setPixelSize(T::Type::poster);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, T::Space::xl);
    word->setFont(font);
    QPalette palette = word->palette();
    palette.setColor(QPalette::WindowText, AppTheme::darkTheme().displayInk);
    word->setPalette(palette);
    word->setAlignment(Qt::AlignCenter);
    layout->addWidget(word);
    return page;
}

// Has three outcomes: the logo when the loader already holds it, a spinner while it may still
// come, and a storefront icon when there is no address or loading has failed. It never waits for
// the picture itself; the loader's signals cause a redraw, which runs this method again and then
// takes another branch.
QWidget* SecondaryDisplayScreen::buildLogoBadge(const AppTheme& theme)
{
    auto* badge =
        box(QStringLiteral("displayLogo"), theme, &AppTheme::displayPanel, &AppTheme::displayBorder, logoSide / 2);
    badge->setFixedSize(logoSide, logoSide);
    auto* layout = new QVBoxLayout(badge);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString address = m_reading.storeLogo.value_or(QString());
    if (!address.isEmpty()) {
        PictureLoader& loader = PictureLoader::instance();
        const QImage picture = loader.picture(address);
        if (!picture.isNull()) {
            auto* logo = new QLabel;
            logo->setPixmap(circled(picture, logoSide));
            layout->addWidget(logo, 0, Qt::AlignCenter);
            return badge;
        }
        if (!loader.hasFailed(address)) {
            layout->addWidget(new BusySpinner(T::Size::touch, theme.displayAccent, badge), 0, Qt::AlignCenter);
            // The loader tries the cache, then the address once more, before it gives up.
            connect(&loader, &PictureLoader::pictureReady, badge, [this, address](const QString& ready) {
                // The loader is shared, so it reports other pictures too; only this store's
                // address may cause a redraw. The address is captured by value, since the reading
                // may have changed by the time the signal comes.
                if (ready == address)
                    redraw();
            });
            // Failure needs a redraw as much as success does: hasFailed is then expected to be
            // true, and the icon takes the spinner's place.
            connect(&loader, &PictureLoader::pictureFailed, badge, [this, address](const QString& failed) {
                if (failed == address)
                    redraw();
            });
            return badge;
        }
    }
    layout->addWidget(icon(AppIcons::Kind::storefront, logoSide / 2, theme.displayAccent));
    return badge;
}

QWidget* SecondaryDisplayScreen::buildWelcome(const AppTheme& theme)
{
    auto* page = new DecoratedPage(AppTheme::tinted(theme.displayAccent, AppTheme::Tint::wash));
    page->setObjectName(QStringLiteral("displayWelcome"));
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(T::Space::page);
    // This stretch and the one at the end share the spare height equally and hold the badge, name
    // and pill in the middle of the page.
    layout->addStretch();
    layout->addWidget(buildLogoBadge(theme), 0, Qt::AlignCenter);
    auto* name = centred(label(m_reading.storeName, T::Type::poster, theme, &AppTheme::displayInk, T::Weight::bold));
    name->setObjectName(QStringLiteral("displayStoreName"));
    layout->addWidget(name);
    layout->addWidget(pill(t("welcome_ready_to_order"), theme.displayAccent,
                           AppTheme::tinted(theme.displayAccent, AppTheme::Tint::soft), T::Type::title),
                      0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

QWidget* SecondaryDisplayScreen::buildCart(const AppTheme& theme)
{
    const CustomerDisplayReading& r = m_reading;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("displayCart"));
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // The stretch factors 4 and 6 give the intro two fifths of the width and the order three
    // fifths, apart from the one-pixel rule between them.
    columns->addWidget(buildCartIntro(theme), 4);
    columns->addWidget(rule(theme, true));

    QBoxLayout* right = nullptr;
    QWidget* rightPane = pane(right, T::Space::card);
    auto* header = new QHBoxLayout;
    header->addWidget(label(t("items_ordered"), T::Type::title, theme, &AppTheme::displayInk, T::Weight::bold));
    header->addStretch();
    // Counts the cart's lines, not the pieces: one line with a quantity of 3 adds 1 to this
    // number.
    auto* count = label(QString::number(r.items.size()) + QLatin1Char(' ') + t("items"), T::Type::lead, theme,
                        &AppTheme::displayInkSoft);
    count->setObjectName(QStringLiteral("displayItemCount"));
    header->addWidget(count);
    right->addLayout(header);
    // Only the list has a stretch factor, so it takes the height that header and summary leave. A
    // long cart scrolls inside it and the total stays in view.
    right->addWidget(buildCartLines(theme), 1);
    right->addWidget(buildCartSummary(theme));
    columns->addWidget(rightPane, 6);
    return page;
}

// The left of the cart: a basket, the heading and its hint, and the store's name and phone.
QWidget* SecondaryDisplayScreen::buildCartIntro(const AppTheme& theme)
{
    const CustomerDisplayReading& r = m_reading;
    QBoxLayout* left = nullptr;
    QWidget* leftPane = pane(left, T::Space::card * 2);
    left->addStretch();
    // The alignment keeps the icon's label at its own width. Without it the label would fill the
    // pane, and its centred pixmap would move away from the left edge that the texts below share.
    left->addWidget(icon(AppIcons::Kind::basket, T::Type::poster, theme.displayAccent), 0, Qt::AlignLeft);
    auto* title = label(t("your_order_details"), T::Type::display, theme, &AppTheme::displayInk, T::Weight::bold);
    title->setWordWrap(true);
    left->addWidget(title);
    auto* hint = label(t("verify_items_pricing_hint"), T::Type::lead, theme, &AppTheme::displayInkSoft);
    hint->setWordWrap(true);
    left->addWidget(hint);
    QWidget* store = box(QStringLiteral("displayStoreBox"), theme, &AppTheme::displayInset, &AppTheme::displayBorder,
                         T::Radius::tile);
    auto* storeRows = new QVBoxLayout(store);
    storeRows->setContentsMargins(T::Space::block, T::Space::md, T::Space::block, T::Space::md);
    storeRows->addWidget(infoRow(t("store_name_colon"), r.storeName, theme));
    // A store without a phone gets no contact row, rather than a caption with nothing beside it.
    if (!r.storePhone.isEmpty()) {
        QWidget* contact = infoRow(t("contact_colon"), r.storePhone, theme);
        contact->setObjectName(QStringLiteral("displayContact"));
        storeRows->addWidget(contact);
    }
    left->addWidget(store);
    left->addStretch();
    return leftPane;
}

// The cart's lines, a rule between two, in a list that scrolls by touch.
QWidget* SecondaryDisplayScreen::buildCartLines(const AppTheme& theme)
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("displayLines"));
    auto* lines = new QVBoxLayout(list);
    // The margin at the right keeps the line totals clear of the scroll bar.
    lines->setContentsMargins(0, 0, T::Space::md, 0);
    lines->setSpacing(T::Space::md);
    for (int i = 0; i < m_reading.items.size(); ++i) {
        // The rule goes before each line but the first, so three lines get two rules and neither
        // end of the list has one.
        if (i > 0)
            lines->addWidget(rule(theme));
        lines->addLayout(buildCartLine(m_reading.items[i], theme));
    }
    // Takes the spare height of a short cart, so that its lines stay together at the top instead
    // of spreading over the list.
    lines->addStretch();
    // The scroll area is new with each snapshot, so the list starts at its top again after each
    // message.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the list as wide as the viewport, which is what forces long names to wrap. The
    // horizontal bar is off, so text that did not wrap could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(scroll, theme);
    scroll->setWidget(list);
    KineticScroll::enable(scroll);
    return scroll;
}

// One line: its name, options and note; the quantity at the price; the line's total.
QLayout* SecondaryDisplayScreen::buildCartLine(const CustomerDisplayReading::Line& line, const AppTheme& theme)
{
    const CustomerDisplayReading& r = m_reading;
    auto* row = new QHBoxLayout;
    auto* what = new QVBoxLayout;
    what->setSpacing(T::Space::xxs);
    auto* name = wordsLabel(line.name, T::Type::lead, theme, &AppTheme::displayInk, T::Weight::semiBold);
    what->addWidget(name);
    // Every text of the line wraps: one long option must not push the amounts off the screen.
    for (const QString& modifier : line.modifiers) {
        auto* option = wordsLabel(QStringLiteral("  + ") + modifier, T::Type::label, theme, &AppTheme::displayInkSoft);
        what->addWidget(option);
    }
    if (!line.comment.isEmpty()) {
        auto* note = wordsLabel(QStringLiteral("  ") + t("note_colon") + QLatin1Char(' ') + line.comment,
                                T::Type::label, theme, &AppTheme::statusBilling);
        // Works on a copy of the font the label already has, after wordsLabel has set the size, so
        // only the slant changes.
        QFont italic = note->font();
        italic.setItalic(true);
        note->setFont(italic);
        what->addWidget(note);
    }
    // Names, quantity and total share the width as 5 : 3 : 2. The factors are the same for each
    // line, which keeps the amounts in columns though every line is a layout of its own.
    row->addLayout(what, 5);
    // Builds the text in up to three parts. If formatQty gives "2" and the unit is "kg", the
    // result is "2 kg x " and the price; with an empty unit it is "2 x " and the price, without a
    // double space.
    QString quantity = CustomerDisplayReading::formatQty(line.qty);
    if (!line.itemDeductUnit.isEmpty())
        quantity += QLatin1Char(' ') + line.itemDeductUnit;
    quantity += QStringLiteral(" x ") + r.formatPrice(line.price);
    auto* qty = label(quantity, T::Type::body, theme, &AppTheme::displayInkSoft);
    qty->setAlignment(Qt::AlignCenter);
    qty->setWordWrap(true);
    // Top alignment keeps quantity and total level with the product's name when options or a note
    // make the left column taller.
    row->addWidget(qty, 3, Qt::AlignTop);
    auto* total = label(r.formatPrice(line.total), T::Type::lead, theme, &AppTheme::displayInk, T::Weight::bold);
    total->setObjectName(QStringLiteral("displayLineTotal"));
    total->setAlignment(Qt::AlignRight);
    row->addWidget(total, 2, Qt::AlignTop);
    return row;
}

// Subtotal, discount, points redeemed and tax, then the total in both currencies.
QWidget* SecondaryDisplayScreen::buildCartSummary(const AppTheme& theme)
{
    const CustomerDisplayReading& r = m_reading;
    QWidget* summary = box(QStringLiteral("displaySummary"), theme, &AppTheme::displayPanel, &AppTheme::displayBorder,
                           T::Radius::tile);
    auto* sums = new QVBoxLayout(summary);
    sums->setContentsMargins(T::Space::page, T::Space::section, T::Space::page, T::Space::section);
    sums->addWidget(infoRow(t("subtotal"), r.formatPrice(r.subTotal), theme));
    // The amount arrives as a positive number and the minus sign is put in front of the formatted
    // text, so a discount of 5 reads as minus the price text for 5.
    if (r.discountAmount > 0)
        sums->addWidget(infoRow(t("discount"), QLatin1Char('-') + r.formatPrice(r.discountAmount), theme,
                                &AppTheme::statusOccupied));
    if (r.loyaltyPointsDiscountAmount > 0) {
        QString caption = t("redeem");
        // The points are named only when at least one was redeemed: 150 points add " (150 pts)" to
        // the caption. A redeem amount that comes without a count keeps the plain caption.
        if (r.loyaltyPointsRedeemed >= 1)
            caption += QStringLiteral(" (") + QString::number(r.loyaltyPointsRedeemed) + QStringLiteral(" pts)");
        QWidget* redeem = infoRow(caption, QLatin1Char('-') + r.formatPrice(r.loyaltyPointsDiscountAmount), theme,
                                  &AppTheme::statusOccupied);
        redeem->setObjectName(QStringLiteral("displayRedeem"));
        sums->addWidget(redeem);
    }
    // Needs both the setting and an amount, so a tax that is switched on but comes to nothing gets
    // no row.
    if (r.enableTax && r.taxAmount > 0) {
        QWidget* tax = infoRow(r.taxLabel(t("tax")), r.formatPrice(r.taxAmount), theme);
        tax->setObjectName(QStringLiteral("displayTax"));
        sums->addWidget(tax);
    }
    sums->addWidget(rule(theme));
    auto* totalRow = new QHBoxLayout;
    // Aligned to the top so that the word stands beside the large amount, not halfway between the
    // two currencies.
    totalRow->addWidget(label(t("total").toUpper(), T::Type::title, theme, &AppTheme::displayInk, T::Weight::bold), 0,
                        Qt::AlignTop);
    totalRow->addStretch();
    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(0);
    auto* total = label(r.formatPrice(r.totalAmount), T::Type::jumbo, theme, &AppTheme::displayAccent, T::Weight::bold);
    total->setObjectName(QStringLiteral("displayTotal"));
    total->setAlignment(Qt::AlignRight);
    amounts->addWidget(total);
    // Gets the same totalAmount as the line above; the change into the second currency happens
    // inside the formatter, so no converted number must be passed here.
    auto* secondary = label(r.formatSecondaryPrice(r.totalAmount), T::Type::lead, theme, &AppTheme::displayInkSoft);
    secondary->setAlignment(Qt::AlignRight);
    amounts->addWidget(secondary);
    totalRow->addLayout(amounts);
    sums->addLayout(totalRow);
    return summary;
}

// The left half says what is due and how it is being paid; the right half, from buildTenderPane,
// depends on the tender. Both work out the tender from the same payment text, so they cannot
// disagree within one snapshot.
QWidget* SecondaryDisplayScreen::buildCheckout(const AppTheme& theme)
{
    const CustomerDisplayReading& r = m_reading;
    const TenderView tender = tenderView(r.paymentMethod);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("displayCheckout"));
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    QBoxLayout* left = nullptr;
    QWidget* leftPane = pane(left, T::Space::card * 2);
    left->addStretch();
    left->addWidget(
        pill(ShownText::withDetail(t("payment_method"), tenderName(r.paymentMethod, t("cash"), t("card"))).toUpper(),
             theme.displayAccent, AppTheme::tinted(theme.displayAccent, AppTheme::Tint::soft)),
        0, Qt::AlignLeft);
    auto* title = label(t("waiting_for_payment"), T::Type::jumbo, theme, &AppTheme::displayInk, T::Weight::bold);
    title->setWordWrap(true);
    left->addWidget(title);
    auto* hint = label(t("complete_transaction_hint"), T::Type::lead, theme, &AppTheme::displayInkSoft);
    hint->setWordWrap(true);
    left->addWidget(hint);
    left->addSpacing(T::Space::block);
    left->addWidget(label(t("total_amount"), T::Type::lead, theme, &AppTheme::displayInkMuted, T::Weight::semiBold));
    // Riel leads only for a QR payment whose code is in riel, so that the large figure is in the
    // currency the customer's banking app will ask for. With any other tender the main currency
    // stays large, whatever the QR currency says.
    const bool rielFirst = tender == TenderView::qr && r.qrCurrencyIsRiel();
    auto* large = label(rielFirst ? r.formatSecondaryPrice(r.totalAmount) : r.formatPrice(r.totalAmount),
                        T::Type::poster, theme, &AppTheme::displayInk, T::Weight::bold);
    large->setObjectName(QStringLiteral("displayDue"));
    left->addWidget(large);
    // The mirror of the line above: it shows whichever currency the large figure did not take, so
    // both conditions must change together.
    auto* small = label(rielFirst ? r.formatPrice(r.totalAmount) : r.formatSecondaryPrice(r.totalAmount),
                        T::Type::heading, theme, &AppTheme::displayInkSoft);
    small->setObjectName(QStringLiteral("displayDueOther"));
    left->addWidget(small);
    left->addStretch();
    columns->addWidget(leftPane, 1);
    columns->addWidget(rule(theme, true));
    columns->addWidget(buildTenderPane(theme), 1);
    return page;
}

// Chooses one of four contents: cash with its change, card with a hint about the terminal, the QR
// square, or a generic badge with the amount and a spinner. The stretches at both ends centre
// whichever one it is.
QWidget* SecondaryDisplayScreen::buildTenderPane(const AppTheme& theme)
{
    const CustomerDisplayReading& r = m_reading;
    const TenderView tender = tenderView(r.paymentMethod);
    QBoxLayout* layout = nullptr;
    QWidget* tenderPane = pane(layout, T::Space::card * 2);
    tenderPane->setObjectName(QStringLiteral("displayTender"));
    layout->addStretch();
    if (tender == TenderView::cash) {
        layout->addWidget(icon(AppIcons::Kind::cashDrawer, T::Type::poster, theme.statusFree));
        layout->addWidget(
            centred(label(t("cash_payment"), T::Type::display, theme, &AppTheme::displayInk, T::Weight::bold)));
        layout->addSpacing(T::Space::section);
        // Cash received and change are both read from the snapshot. The change is not worked out
        // here from the total, so the display repeats what the till decided.
        layout->addWidget(infoRow(t("cash_received"), r.formatPrice(r.cashReceived), theme));
        layout->addWidget(infoRow(t("cash_received_sec"), r.formatSecondaryPrice(r.cashReceived), theme));
        layout->addWidget(rule(theme));
        QWidget* change =
            infoRow(t("change_to_return"), r.formatPrice(r.changeReturn), theme, &AppTheme::statusBilling, true);
        change->setObjectName(QStringLiteral("displayChange"));
        layout->addWidget(change);
        layout->addWidget(
            infoRow(t("change_sec"), r.formatSecondaryPrice(r.changeReturn), theme, &AppTheme::statusBilling));
    } else if (tender == TenderView::card) {
        layout->addWidget(icon(AppIcons::Kind::membershipCard, T::Type::poster, theme.displayAccent));
        layout->addWidget(
            centred(label(t("card_payment"), T::Type::display, theme, &AppTheme::displayInk, T::Weight::bold)));
        layout->addWidget(centred(label(t("card_terminal_hint"), T::Type::lead, theme, &AppTheme::displayInkSoft)));
    } else if (tender == TenderView::qr) {
        QWidget* frame =
            box(QStringLiteral("displayQrFrame"), theme, &AppTheme::qrPlate, &AppTheme::displayBorder, T::Radius::tile);
        auto* inner = new QVBoxLayout(frame);
        inner->setContentsMargins(T::Space::section, T::Space::section, T::Space::section, T::Space::section);
        // The square decides by itself between spinner, gateway picture, drawn code and waiting
        // text. Its size is fixed, so the frame does not jump when one gives way to another.
        inner->addWidget(buildQrSquare(theme));
        layout->addWidget(frame, 0, Qt::AlignCenter);
    } else {
        // This branch serves membership cards and all tenders without a layout of their own; the
        // two differ only in icon and heading.
        const bool member = tender == TenderView::membershipCard;
        QWidget* badge = colouredBox(QStringLiteral("displayTenderBadge"),
                                     AppTheme::tinted(theme.displayAccent, AppTheme::Tint::soft), theme.displayBorder,
                                     T::Size::touch);
        badge->setFixedSize(T::Size::touch * 2, T::Size::touch * 2);
        auto* badgeLayout = new QVBoxLayout(badge);
        badgeLayout->addWidget(icon(member ? AppIcons::Kind::membershipCard : AppIcons::Kind::receipt, T::Size::touch,
                                    theme.displayAccent));
        layout->addWidget(badge, 0, Qt::AlignCenter);
        // A tender that is not built in has no translation, so its name appears as the till wrote
        // it.
        layout->addWidget(centred(label(member ? t("membership_card") : r.paymentMethod, T::Type::display, theme,
                                        &AppTheme::displayInk, T::Weight::bold)));
        layout->addWidget(centred(
            label(r.formatPrice(r.totalAmount), T::Type::jumbo, theme, &AppTheme::displayAccent, T::Weight::bold)));
        layout->addWidget(
            centred(label(r.formatSecondaryPrice(r.totalAmount), T::Type::lead, theme, &AppTheme::displayInkSoft)));
        auto* busy = new QWidget;
        auto* busyRow = new QHBoxLayout(busy);
        busyRow->addWidget(new BusySpinner(T::Space::block, theme.displayAccent, busy));
        busyRow->addWidget(label(t("processing_payment"), T::Type::body, theme, &AppTheme::displayInkSoft));
        layout->addWidget(busy, 0, Qt::AlignCenter);
    }
    layout->addStretch();
    return tenderPane;
}

// Shows a card in the middle of the page with the amount paid and the store's name. The amount is
// the order's total for cash too, not the cash handed over. No timer runs here: the page stays
// until a later snapshot leads redraw to another view.
QWidget* SecondaryDisplayScreen::buildThankYou(const AppTheme& theme)
{
    const CustomerDisplayReading& r = m_reading;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("displayThankYou"));
    auto* outer = new QVBoxLayout(page);
    outer->addStretch();
    QWidget* card = box(QStringLiteral("displayThankYouCard"), theme, &AppTheme::displayPanel, &AppTheme::displayBorder,
                        T::Radius::page);
    card->setMaximumWidth(thankYouWidth);
    // Taking the smaller of the two keeps the minimum from passing the maximum of 500 if the
    // theme's sizes grow; with a minimum above it, the maximum set before would no longer hold.
    card->setMinimumWidth(std::min(thankYouWidth, T::Size::notice + T::Space::card * 2));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(T::Space::card, T::Space::card, T::Space::card, T::Space::card);
    layout->setSpacing(T::Space::section);
    QWidget* badge =
        box(QStringLiteral("displaySuccessBadge"), theme, &AppTheme::statusFree, &AppTheme::statusFree, T::Size::touch);
    badge->setFixedSize(T::Size::touch * 2, T::Size::touch * 2);
    auto* badgeLayout = new QVBoxLayout(badge);
    badgeLayout->addWidget(icon(AppIcons::Kind::check, T::Size::touch, theme.onBrand));
    layout->addWidget(badge, 0, Qt::AlignCenter);
    layout->addWidget(
        centred(label(t("payment_successful"), T::Type::display, theme, &AppTheme::displayInk, T::Weight::bold)));
    layout->addWidget(centred(label(t("thank_you_collect_receipt"), T::Type::lead, theme, &AppTheme::displayInkSoft)));
    layout->addWidget(rule(theme));

    const bool qr = paymentKindNamed(r.paymentMethod) == PaymentKind::qr;
    // The same rule as in buildCheckout, so the currency that was large while the customer paid is
    // also the large one afterwards. Change it in both places.
    const bool rielFirst = qr && r.qrCurrencyIsRiel();
    auto* paidRow = new QHBoxLayout;
    // Held at the top to stand level with the larger of the two amounts at the right.
    paidRow->addWidget(label(t("amount_paid_label"), T::Type::lead, theme, &AppTheme::displayInkSoft), 0, Qt::AlignTop);
    paidRow->addStretch();
    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(0);
    auto* main = label(rielFirst ? r.formatSecondaryPrice(r.totalAmount) : r.formatPrice(r.totalAmount),
                       T::Type::headline, theme, &AppTheme::statusFree, T::Weight::bold);
    main->setObjectName(QStringLiteral("displayPaid"));
    main->setAlignment(Qt::AlignRight);
    amounts->addWidget(main);
    auto* other = label(rielFirst ? r.formatPrice(r.totalAmount) : r.formatSecondaryPrice(r.totalAmount), T::Type::body,
                        theme, &AppTheme::displayInkMuted);
    other->setAlignment(Qt::AlignRight);
    amounts->addWidget(other);
    paidRow->addLayout(amounts);
    layout->addLayout(paidRow);
    layout->addWidget(infoRow(t("store_name_colon"), r.storeName, theme));
    // The alignment lets the card keep a width between its minimum and maximum and stand centred,
    // where a plain addWidget would stretch it as far as the maximum allows.
    outer->addWidget(card, 0, Qt::AlignCenter);
    outer->addStretch();
    return page;
}
