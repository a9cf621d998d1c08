// The layout cards of the printer setup: what each print layout is now, and the door to its
// designer.
#include "screens/devices/printer_config_screen.h"

#include "l10n/app_localizations.h"
#include "printing/receipt_template_config.h"
#include "printing/sales_history_report_template_config.h"
#include "screens/designers/kitchen_order_template_designer_screen.h"
#include "screens/designers/receipt_template_designer_screen.h"
#include "screens/designers/sales_history_template_designer_screen.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
using T = AppTheme;

QString onOff(bool on) { return on ? QStringLiteral("ON") : QStringLiteral("OFF"); }

struct DesignerTexts {
    const char* name;    // object names: "<name>LayoutCard", "<name>LayoutSummary", "edit<Name>Layout"
    const char* heading; // the card's
    const char* about;   // the card's description
    const char* boxTitle;
};

// Picks the row by the number of the Designer value, so the rows must stand in the order of that
// enum. The kitchen row has no heading or description because its box is placed by
// buildTicketCard(), which writes its own; calling buildLayoutCard() for it would have no texts to
// show.
DesignerTexts textsOf(int designer)
{
    static const DesignerTexts texts[] = {
        {"receipt", "receipt_template_designer", "receipt_template_desc", "receipt_template_designer"},
        {"kitchen", nullptr, nullptr, "kitchen_template_designer"},
        {"salesHistory", "sales_history_template_designer", "sales_history_template_desc", "sales_history_template"}};
    return texts[designer];
}

// Hands back the label it was given, so the call can be nested inside addWidget().
QLabel* wrapped(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}
} // namespace

// Frames a designerBox() with a heading and a description. fillBody() uses it for the receipt and
// the sales history.
QWidget* PrinterConfigScreen::buildLayoutCard(Designer designer, QWidget* parent, const AppTheme& theme)
{
    const DesignerTexts texts = textsOf(int(designer));
    auto* card = new QFrame(parent);
    const QString name = QString::fromLatin1(texts.name) + QStringLiteral("LayoutCard");
    card->setObjectName(name);
    Look::box(card, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::tile);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(T::Space::block, T::Space::block, T::Space::block, T::Space::block);
    column->setSpacing(T::Space::md);
    column->addWidget(wrapped(textLabel(::tr(QString::fromLatin1(texts.heading)), T::Type::heading, theme,
                                        &AppTheme::title, T::Weight::bold, card)));
    column->addWidget(wrapped(textLabel(::tr(QString::fromLatin1(texts.about)), T::Type::label, theme, &AppTheme::prose,
                                        T::Weight::regular, card)));
    column->addWidget(designerBox(designer, card, theme));
    return card;
}

// Shows one layout's summary beside its edit button. The summary is read from the stored settings,
// not from this screen's working copies, because the designers save on their own. It is fixed once
// drawn, so editLayout() has to redraw after a save.
QWidget* PrinterConfigScreen::designerBox(Designer designer, QWidget* parent, const AppTheme& theme)
{
    const DesignerTexts texts = textsOf(int(designer));
    const QString name = QString::fromLatin1(texts.name);
    auto* box = new QFrame(parent);
    box->setObjectName(name + QStringLiteral("LayoutBox"));
    Look::toneBox(box, theme, &AppTheme::primary, T::Radius::control);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(T::Space::section, T::Space::md, T::Space::md, T::Space::md);
    row->setSpacing(T::Space::xl);
    auto* words = new QVBoxLayout;
    words->setSpacing(T::Space::xxs);
    words->addWidget(wrapped(textLabel(::tr(QString::fromLatin1(texts.boxTitle)), T::Type::bodyStrong, theme,
                                       &AppTheme::title, T::Weight::bold, box)));
    QString line;
    if (designer == Designer::receipt) {
        const ReceiptTemplateConfig& layout = m_state.settings().receiptTemplate;
        // A preset named "classic" is shown as "Preset: CLASSIC", followed by the stored word of
        // the bar style.
        line = QStringLiteral("Preset: ") + layout.presetName.toUpper() + QStringLiteral(" \u2022 Bar: ")
            + layout.headerBarStyle.text();
    } else if (designer == Designer::salesHistory) {
        const SalesHistoryReportTemplateConfig& layout = m_state.settings().salesHistoryTemplate;
        line = QStringLiteral("Preset: ") + layout.presetName.toUpper() + QStringLiteral(" \u2022 Items: ")
            + onOff(layout.showSalesByItems) + QStringLiteral(" \u2022 Invoices: ") + onOff(layout.showInvoiceList);
    } else {
        line = ::tr(QStringLiteral("kitchen_template_desc"));
    }
    words->addWidget(wrapped(textLabel(line, T::Type::small, theme, &AppTheme::textSecondary, T::Weight::regular, box,
                                       name + QStringLiteral("LayoutSummary"))));
    row->addLayout(words, 1);
    QString editName = QStringLiteral("edit") + name + QStringLiteral("Layout");
    // "edit" fills positions 0 to 3, so position 4 is the first letter of the name:
    // "editsalesHistoryLayout" becomes "editSalesHistoryLayout".
    editName[4] = editName[4].toUpper();
    QPushButton* edit =
        styledButton(::tr(QStringLiteral("edit")), editName, theme, Look::Button::secondary, T::Size::touch,
                     T::Type::body, box, AppIcons::pixmap(AppIcons::Kind::edit, T::Size::icon, theme.accent));
    connect(edit, &QPushButton::clicked, this, [this, designer] { editLayout(this, designer); });
    row->addWidget(edit, 0, Qt::AlignVCenter);
    return box;
}

// Waits for the chosen designer to close and takes over what it saved. The screen is held through
// a QPointer because it can be destroyed during the wait, which turns self null.
QCoro::Task<void> PrinterConfigScreen::editLayout(QPointer<PrinterConfigScreen> self, Designer designer)
{
    PosState& state = self->m_state;
    bool saved = false;
    if (designer == Designer::receipt)
        saved = co_await ReceiptTemplateDesignerScreen::open(self, state);
    else if (designer == Designer::kitchen)
        saved = co_await KitchenOrderTemplateDesignerScreen::open(self, state);
    else
        saved = co_await SalesHistoryTemplateDesignerScreen::open(self, state);
    // Without a save there is nothing new to show, and without the screen nowhere to show it. The
    // test has to come before any further use of self.
    if (!saved || !self)
        co_return;
    // m_ticket is a copy loaded when the screen was built. If it were not loaded again, save()
    // would write the old flags over the ones just saved in the designer. Ticket switches changed
    // here but not yet saved are replaced as well.
    if (designer == Designer::kitchen) {
        // The kitchen designer's save sets the four ticket flags: the switches follow them.
        self->m_ticket = OrderTicketSwitches::current(state.settings());
    }
    // Brings the summary lines up to date. Edits to locations and label settings survive, since
    // they are held in members and not in the widgets.
    self->rebuild();
}
