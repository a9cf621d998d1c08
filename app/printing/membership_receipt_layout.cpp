/*
 * Prints a membership card slip in two stages. First the document is turned into a flat list of
 * elements (texts, label and value rows, gaps and a logo) without any positions; then layout walks
 * that list, gives each element the current y and adds the height it used. The wording and order
 * of the slip are thus settled apart from the drawing, and elements can be called without a
 * canvas.
 */
#include "printing/membership_receipt_layout.h"

#include "models/membership_transaction_type.h"
#include "printing/document_renderer.h"

using RD = ReceiptDataReader;
using Element = MembershipReceiptLayout::Element;

namespace {
// The y in the options does not matter here, nor in rowElement: layout overwrites it when the
// element's place is known.
Element textElement(const QString& text, RasterCanvas::Text options)
{
    Element e;
    e.kind = Element::Kind::text;
    e.text = text;
    e.textOptions = options;
    return e;
}

Element rowElement(const QString& label, const QString& value, RasterCanvas::Row options)
{
    Element e;
    e.kind = Element::Kind::row;
    e.text = label;
    e.value = value;
    e.rowOptions = options;
    return e;
}

Element gapElement(double height)
{
    Element e;
    e.kind = Element::Kind::gap;
    e.gap = height;
    return e;
}

// An unknown activity is treated as registration to reach the plain "Amount:". A real registration
// does not come here, since amounts() writes its own rows for it.
QString amountLabel(std::optional<MembershipTransactionType> activity)
{
    switch (activity.value_or(MembershipTransactionType::registration)) {
    case MembershipTransactionType::payment: return QStringLiteral("Payment Amount:");
    case MembershipTransactionType::withdraw: return QStringLiteral("Withdraw Amount:");
    case MembershipTransactionType::topUp: return QStringLiteral("Top-Up Amount:");
    case MembershipTransactionType::registration: break;
    }
    return QStringLiteral("Amount:");
}
// The slip's elements in print order, one step a part of its paper.
class SlipElements {
public:
    // Members are initialised in the order they are declared, not the order written here: doc must
    // come before heading, and heading before activity, because each is read by the next. A
    // document without an activity type prints "Activity" as its heading.
    SlipElements(const DocumentRenderState& state, const ReceiptData& document, const DocumentRenderContext& context)
        : s(state), doc(document), ctx(context),
          heading(RD::text(doc, "membershipActivityType", QStringLiteral("Activity"))),
          activity(membershipTransactionTypeOf(heading))
    { }

    // The receipt form adds only the store's address and phone, each when present; the rest of the
    // header is the same for both forms.
    void header(bool isReceipt)
    {
        // The element carries no picture; layout takes it from the same context. The gap belongs
        // to the logo, so a slip without one starts directly with the store name.
        if (!ctx.storeLogo.isNull()) {
            Element logo;
            logo.kind = Element::Kind::logo;
            out << logo;
            gap(10);
        }
        line(s.storeName, {.isCenter = true, .isBold = true, .fontSize = 52});
        if (isReceipt) {
            const QString address = RD::text(doc, "storeAddress");
            const QString phone = RD::text(doc, "storePhone");
            if (!address.isEmpty())
                line(address, {.isCenter = true, .fontSize = 24});
            if (!phone.isEmpty())
                line(QStringLiteral("Tel: ") + phone, {.isCenter = true, .fontSize = 24});
        }
        line(ctx.translate(QStringLiteral("membership_card")), {.isCenter = true, .isBold = true, .fontSize = 28});
        // Upper case is for print only; the activity was recognised from the word as it came.
        line(heading.toUpper(), {.isCenter = true, .isBold = true, .fontSize = 26});
        gap(10);
        dashLine();
    }

    // Date, card and cashier lines print even when their value is empty, while holder and phone
    // are left out.
    void holder()
    {
        const QString customerName = RD::text(doc, "customerName");
        const QString customerPhone = RD::text(doc, "customerPhone");
        line(QStringLiteral("Date  : ") + s.orderDateText, {.fontSize = 24});
        line(QStringLiteral("Card  : ") + RD::text(doc, "cardNumber"), {.isBold = true, .fontSize = 24});
        if (!customerName.isEmpty())
            line(QStringLiteral("Holder: ") + customerName, {.fontSize = 24});
        if (!customerPhone.isEmpty())
            line(QStringLiteral("Phone : ") + customerPhone, {.fontSize = 24});
        line(QStringLiteral("Cashier: ") + s.cashier, {.fontSize = 24});
        dashLine();
    }

    void amounts()
    {
        const QString paymentMethod = RD::text(doc, "paymentMethod");
        const QString reference = RD::text(doc, "referenceNo");
        const QString notes = RD::text(doc, "notes");
        const double amount = RD::number(doc, "amount");
        const double balanceAfter = RD::number(doc, "balanceAfter");
        // An unknown activity holds no value, which compares unequal to registration, so it takes
        // the general branch. Registration shows a single balance and no reference number; the
        // other activities show the balance before and after.
        if (activity == MembershipTransactionType::registration) {
            row(QStringLiteral("Reg Fee Paid:"), price(amount), {.isBold = true, .fontSize = 24});
            row(QStringLiteral("Pay Method:"), paymentMethod, {.fontSize = 24});
            if (!notes.isEmpty())
                line(QStringLiteral("Notes : ") + notes, {.fontSize = 24});
            dashLine();
            row(QStringLiteral("Card Balance:"), price(balanceAfter), {.isBold = true, .fontSize = 26});
        } else {
            row(amountLabel(activity), price(amount), {.isBold = true, .fontSize = 26});
            row(QStringLiteral("Pay Method:"), paymentMethod, {.fontSize = 24});
            if (!reference.isEmpty())
                line(QStringLiteral("Ref No: ") + reference, {.fontSize = 24});
            if (!notes.isEmpty())
                line(QStringLiteral("Notes : ") + notes, {.fontSize = 24});
            dashLine();
            // Both balances are printed as the document states them; neither is worked out from
            // the amount.
            row(QStringLiteral("Previous Balance:"), price(RD::number(doc, "balanceBefore")), {.fontSize = 24});
            row(QStringLiteral("Current Balance:"), price(balanceAfter), {.isBold = true, .fontSize = 26});
        }
        dashLine();
        gap(20);
    }

    // The document's own footer replaces the translated thanks instead of adding to it, and each
    // of its lines becomes a centred element.
    void footer()
    {
        const QString footer = RD::text(doc, "receiptFooter");
        if (!footer.isEmpty()) {
            for (const QString& footerLine : footer.split(QLatin1Char('\n')))
                line(footerLine, {.isCenter = true, .fontSize = 26});
        } else {
            line(ctx.translate(QStringLiteral("thank_you_business")), {.isCenter = true, .fontSize = 26});
        }
        // The space and the dash after it are elements like the others, so they are part of the
        // height that layout returns.
        gap(120);
        line(QStringLiteral("-"), {.isCenter = true, .fontSize = 12});
    }

    // Filled in call order by the steps above and read once the last of them has run.
    QList<Element> out;

private:
    QString price(double amount) const { return ctx.money.formatPrice(amount); }
    void line(const QString& text, RasterCanvas::Text options) { out << textElement(text, options); }
    void row(const QString& label, const QString& value, RasterCanvas::Row options)
    {
        out << rowElement(label, value, options);
    }
    void gap(double height) { out << gapElement(height); }
    // The dashes are ordinary text prepared in the render state, not a drawn rule, so their height
    // comes from drawText.
    void dashLine() { line(s.dashLine, {.fontSize = 20}); }

    // The three references are used only while the slip is being built; the elements keep their
    // own texts and options, so the list can outlive this object.
    const DocumentRenderState& s;
    const ReceiptData& doc;
    const DocumentRenderContext& ctx;
    const QString heading; // the document's word, printed as it came
    const std::optional<MembershipTransactionType> activity;
};
} // namespace

// The four steps only append, so their order here is the order on paper.
QList<Element> MembershipReceiptLayout::elements(const DocumentRenderState& s, const ReceiptData& doc, bool isReceipt,
                                                 const DocumentRenderContext& ctx)
{
    SlipElements slip(s, doc, ctx);
    slip.header(isReceipt);
    slip.holder();
    slip.amounts();
    slip.footer();
    return slip.out;
}

// Needs the same context for building and drawing, because a logo element only says that there is
// a logo.
double MembershipReceiptLayout::layout(RasterCanvas& c, const DocumentRenderState& s, const ReceiptData& doc,
                                       bool isReceipt, const DocumentRenderContext& ctx)
{
    double y = 0;
    for (const Element& e : elements(s, doc, isReceipt, ctx)) {
        switch (e.kind) {
        case Element::Kind::text: {
            // The element is const, so its options are copied before y is filled in.
            RasterCanvas::Text options = e.textOptions;
            options.y = y;
            y += c.drawText(e.text, options);
            break;
        }
        case Element::Kind::row: {
            RasterCanvas::Row options = e.rowOptions;
            options.y = y;
            y += c.drawRow(e.text, e.value, options);
            break;
        }
        // A gap draws nothing; it only moves the next element down.
        case Element::Kind::gap: y += e.gap; break;
        case Element::Kind::logo: y += c.drawLogo(ctx.storeLogo, y); break;
        }
    }
    return y;
}
