/*
 * Draws the store profile page and stores what was edited on it. The constructor loads working
 * copies of the profile, the ticket switches and the exchange-rate text; the widgets fillBody()
 * creates write into those copies, and rebuild() draws the page again from them, so edits survive
 * a redraw. save() checks the rate text, writes the profile and then the ticket switches, and
 * closes the page with true, which open() hands to its caller. The coroutines hold the page
 * through a QPointer and test it after each wait, because the page can be gone by then.
 */
#include "screens/admin/store_profile_screen.h"

#include "l10n/app_localizations.h"
#include "models/business_type.h"
#include "models/service_type.h"
#include "screens/common/admin_top_bar.h"
#include "screens/common/drawer_menu.h"
#include "screens/designers/kitchen_order_template_designer_screen.h"
#include "screens/designers/receipt_template_designer_screen.h"
#include "shell/toast_service.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/look.h"
#include "ui/kit/switch_row.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
// Upper limit for the drop-downs of choiceRow(); a longer entry can still be read in its tooltip.
constexpr int kChoiceWidth = 150;

// The line belongs to the parent it is given, so callers pass the card the line sits in and it
// goes when that card does.
QFrame* divider(QWidget* parent, const AppTheme& theme)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    Look::fill(line, theme, &AppTheme::divider);
    return line;
}

// The stored words, not the translated names, in the order of the DomainWord table.
// addFeatureRows() builds the shown names from this same list, so both lists match index by index.
QStringList businessTypes()
{
    QStringList values;
    for (const auto& [type, text] : DomainWord<BusinessType>::texts)
        values << toText(type);
    return values;
}

// Stored words in table order, like businessTypes(); the service-type row uses them both as values
// and as shown text.
QStringList serviceTypes()
{
    QStringList values;
    for (const auto& [type, text] : DomainWord<ServiceType>::texts)
        values << toText(type);
    return values;
}

// Gives the translation key for a stored word. Text that fromText() does not know counts as a
// restaurant, so the row gets a readable name for it. The empty result after the switch is only
// reached by an enumerator that no case names, so a new business type needs its own case here.
QString businessTypeKey(const QString& value)
{
    switch (fromText<BusinessType>(value).value_or(BusinessType::restaurant)) {
    case BusinessType::restaurant: return QStringLiteral("business_type_restaurant");
    case BusinessType::cafe: return QStringLiteral("business_type_cafe");
    case BusinessType::retail: return QStringLiteral("business_type_retail");
    case BusinessType::attendanceTracker: return QStringLiteral("business_type_attendance_tracker");
    }
    return {};
}
} // namespace

// The order matters: the working copies are filled first, then the spinner and the save button are
// made, and rebuild() comes last because fillBody() reads the former and sets the state of the
// latter.
StoreProfileScreen::StoreProfileScreen(PosState& state, QWidget* parent)
    : AdminPage(state, QStringLiteral("storeProfile"), QStringLiteral("store_profile"), parent)
{
    const TerminalSettings& settings = state.settings();
    m_values = state.profile().editable(settings);
    m_ticket = OrderTicketSwitches::current(settings);
    m_rateText = StoreProfile::exchangeRateText(m_values.exchangeRate);

    // Back does nothing while a save is running, so the page stays to report how the save ended.
    connect(bar(), &AdminTopBar::backPressed, this, [this] {
        if (!m_saving)
            done();
    });
    // Spinner and button sit in the top bar, not in the body, so they are made once here and
    // fillBody() only switches their state.
    m_spinner = new BusySpinner(T::Size::icon, Qt::white, bar());
    m_spinner->setObjectName(QStringLiteral("storeProfileBusy"));
    m_spinner->hide();
    bar()->addWidget(m_spinner);
    m_saveButton = bar()->addButton(QStringLiteral("storeProfileSave"), AppIcons::Kind::disk, QStringLiteral("save"));
    // Passing this makes the QPointer that save() takes by value, and the coroutine keeps that
    // copy in its own frame.
    connect(m_saveButton, &QToolButton::clicked, this, [this] { save(this); });
    rebuild();
}

void StoreProfileScreen::registerDrawerEntry()
{
    DrawerMenu::addEntry({DrawerMenu::storeProfile,
                          QStringLiteral("drawerStoreProfile"),
                          AppIcons::Kind::storefront,
                          QStringLiteral("store_profile"),
                          false,
                          false,
                          QStringLiteral("manage_settings"),
                          {},
                          [](QWidget* anchor, PosState& state) -> QCoro::Task<void> {
                              // The anchor may be destroyed while the page is open, so it is
                              // watched and the message is shown only if it is still there.
                              // Leaving without a save gives false and shows nothing.
                              QPointer<QWidget> page(anchor);
                              const bool saved = co_await StoreProfileScreen::open(anchor, state);
                              if (saved && page)
                                  ToastService::success(::tr(QStringLiteral("store_profile_saved_success")));
                          }});
}

// False covers three cases: the anchor has no layer stack, the page closed without a result, or
// the result was not true. Only the done(true) at the end of save() stands for a stored profile.
QCoro::Task<bool> StoreProfileScreen::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return false;
    const QVariant result = co_await stack->openModal(new StoreProfileScreen(state), false);
    co_return result.isValid() && result.toBool();
}

// The spinner is created white and takes the theme's colour here; the body needs nothing, since
// fillBody() is handed the theme each time it draws.
void StoreProfileScreen::restyled(const AppTheme& theme) { m_spinner->setColor(theme.onBrand); }

// Makes an empty framed card and hands its layout back through column, replacing whatever pointer
// was there. The caller fills that layout and adds the returned frame to the page itself. The
// frame is owned by parent.
QWidget* StoreProfileScreen::card(const QString& name, QWidget* parent, QVBoxLayout** column) const
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    Look::box(frame, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::tile);
    *column = new QVBoxLayout(frame);
    (*column)->setContentsMargins(T::Space::block, T::Space::section, T::Space::block, T::Space::section);
    (*column)->setSpacing(T::Space::md);
    return frame;
}

// The key is translated on each call, so a redraw picks up the current language.
void StoreProfileScreen::addHeading(QVBoxLayout* column, const QString& key, QWidget* parent) const
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    QLabel* heading = textLabel(::tr(key), T::Type::small, theme, &AppTheme::textSecondary, T::Weight::bold, parent);
    // QLabel hands out its font as read-only, so a copy is widened and set back. The spacing is
    // absolute: 1.2 pixels are added between letters whatever the font size.
    QFont font = heading->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    heading->setFont(font);
    heading->setContentsMargins(T::Space::xs, T::Space::md, 0, 0);
    column->addWidget(heading);
}

// Creates the whole body from the working copies, so a handler calls rebuild() only when its
// change affects other rows. A plain switch just stores its flag, as its own row already shows the
// new state.
void StoreProfileScreen::fillBody(QVBoxLayout* column, QWidget* holder, const AppTheme& theme)
{
    // This is where m_saving becomes visible: save() changes the flag and calls rebuild(), and the
    // spinner and button follow. Setting the flag without a redraw would leave them as they were.
    m_spinner->setVisible(m_saving);
    m_saveButton->setEnabled(!m_saving);
    // Each card() call below points this at the new card's layout, so a card must be filled before
    // the next one is made.
    QVBoxLayout* inner = nullptr;

    QWidget* overrideCard = card(QStringLiteral("overrideCard"), holder, &inner);
    inner->addWidget(switchRow(
        QStringLiteral("overrideStoreProfile"), ::tr(QStringLiteral("override_webadmin_title")),
        ::tr(QStringLiteral("override_webadmin_desc")), m_values.overrideStoreProfile,
        [this](bool on) {
            // The override decides whether the store texts and the currency rows can be edited,
            // and applyOverride() works on the values they show, so the page is drawn again.
            m_state.profile().applyOverride(m_values, on);
            rebuild();
        },
        overrideCard, theme));
    column->addWidget(overrideCard);

    addHeading(column, QStringLiteral("order_pass_config"), holder);
    QWidget* passCard = card(QStringLiteral("orderPassCard"), holder, &inner);
    inner->addWidget(switchRow(
        QStringLiteral("enablePrintOrderPass"), ::tr(QStringLiteral("enable_print_qr_pass")),
        ::tr(QStringLiteral("enable_print_qr_pass_desc")), m_values.enablePrintOrderPass,
        [this](bool on) { m_values.enablePrintOrderPass = on; }, passCard, theme));
    column->addWidget(passCard);

    addHeading(column, QStringLiteral("order_ticket_settings"), holder);
    QWidget* ticketCard = card(QStringLiteral("orderTicketCard"), holder, &inner);
    // The designer rows appear in two cards. The number is appended to the button names to keep
    // them apart: here receiptDesignerEdit3, in the feature card receiptDesignerEdit4.
    addDesignerEntries(inner, 3, ticketCard, theme);
    // m_ticket is the working copy for these switches and reaches the devices only through save().
    // The last callback is different: it starts the waiting-number reset at once, without Save.
    OrderTicketSwitches::add(
        inner, ticketCard, theme, m_state, m_ticket, [this] { rebuild(); }, [this] { resetWaitingNumber(this); });
    column->addWidget(ticketCard);

    addHeading(column, QStringLiteral("feature_payment_config"), holder);
    QWidget* featureCard = card(QStringLiteral("featureCard"), holder, &inner);
    addDesignerEntries(inner, 4, featureCard, theme);
    addFeatureRows(inner, featureCard, theme);
    column->addWidget(featureCard);

    addHeading(column, QStringLiteral("store_profile_details"), holder);
    QWidget* detailsCard = card(QStringLiteral("storeDetailsCard"), holder, &inner);
    addStoreFields(inner, detailsCard, theme);
    column->addWidget(detailsCard);

    addHeading(column, QStringLiteral("currency_config"), holder);
    QWidget* currencyCard = card(QStringLiteral("currencyCard"), holder, &inner);
    addCurrencyRows(inner, currencyCard, theme);
    column->addWidget(currencyCard);
    column->addStretch(1);
}

// Adds one row for each of the two designers, each closed by a divider, so the rows that follow in
// the card need no divider before them.
void StoreProfileScreen::addDesignerEntries(QVBoxLayout* column, int cardNumber, QWidget* card, const AppTheme& theme)
{
    struct Entry {
        AppIcons::Kind icon;
        const char* title;
        const char* description;
        const char* name;
        bool kitchen;
    };
    const Entry entries[]{
        {AppIcons::Kind::receipt, "receipt_template_designer", "receipt_template_desc", "receiptDesignerEdit", false},
        {AppIcons::Kind::palette, "kitchen_template_designer", "kitchen_template_desc", "kitchenDesignerEdit", true}};
    for (const Entry& entry : entries) {
        auto* row = new QHBoxLayout;
        row->setSpacing(T::Space::xl);
        auto* icon = new QLabel(card);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        Look::fill(icon, theme, &AppTheme::brandSoft, T::Radius::medium);
        icon->setPixmap(AppIcons::pixmap(entry.icon, T::Size::icon, theme.accent));
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(T::Space::xxs);
        QLabel* title = textLabel(::tr(QString::fromLatin1(entry.title)), T::Type::body, theme, &AppTheme::title,
                                  T::Weight::semiBold, card);
        title->setWordWrap(true);
        texts->addWidget(title);
        QLabel* description = textLabel(::tr(QString::fromLatin1(entry.description)), T::Type::small, theme,
                                        &AppTheme::prose, T::Weight::regular, card);
        description->setWordWrap(true);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        QPushButton* edit =
            styledButton(::tr(QStringLiteral("edit")), QString::fromLatin1(entry.name) + QString::number(cardNumber),
                         theme, Look::Button::secondary, T::Size::touch, T::Type::body, card,
                         AppIcons::pixmap(AppIcons::Kind::edit, 18, theme.title));
        // The designer is chosen while the row is built. The handlers capture only this, since the
        // entries array is gone by the time a button is clicked.
        if (entry.kitchen)
            connect(edit, &QPushButton::clicked, this, [this] { openKitchenDesigner(this); });
        else
            connect(edit, &QPushButton::clicked, this, [this] { openReceiptDesigner(this); });
        row->addWidget(edit, 0, Qt::AlignVCenter);
        column->addLayout(row);
        column->addWidget(divider(card, theme));
    }
}

// Builds a titled drop-down. The description key is derived from the title key: business_type also
// looks up business_type_desc, so both texts must exist. values and shown run in parallel, and
// shown must have at least as many entries as values. picked receives the stored value, never the
// shown text.
QWidget* StoreProfileScreen::choiceRow(const QString& name, const QString& titleKey, const QStringList& values,
                                       const QStringList& shown, const QString& current,
                                       std::function<void(const QString&)> picked, QWidget* parent,
                                       const AppTheme& theme)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, T::Space::xs, 0, T::Space::xs);
    layout->setSpacing(T::Space::xl);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::xxs);
    QLabel* title = textLabel(::tr(titleKey), T::Type::body, theme, &AppTheme::title, T::Weight::semiBold, row);
    title->setWordWrap(true);
    texts->addWidget(title);
    QLabel* description = textLabel(::tr(titleKey + QStringLiteral("_desc")), T::Type::small, theme, &AppTheme::prose,
                                    T::Weight::regular, row);
    description->setWordWrap(true);
    texts->addWidget(description);
    layout->addLayout(texts, 1);
    auto* box = new ChoiceBox(row);
    box->setObjectName(name);
    box->setMinimumHeight(T::Size::touch);
    box->setMaximumWidth(kChoiceWidth);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
    Look::dropDown(box, theme, T::Type::label);
    box->setArrowColor(theme.textSecondary);
    for (qsizetype i = 0; i < values.size(); ++i) {
        // The shown text is the label and the stored value is the item's data, which findData()
        // and the handler below work with.
        box->addItem(shown[i], values[i]);
        box->setItemData(int(i), shown[i], Qt::ToolTipRole);
    }
    // A value stored in another form shows as it is until another is picked.
    if (box->findData(current) < 0)
        box->addItem(current, current);
    // By now the current value has an entry, either from the list or from the line above, so
    // findData() does not return -1 and the box is not left blank.
    box->setCurrentIndex(box->findData(current));
    // activated is sent only when the user picks an entry, so setting the index above does not run
    // picked. The callback is captured by value because the parameter ends with this call.
    connect(box, &QComboBox::activated, this, [box, picked](int index) { picked(box->itemData(index).toString()); });
    layout->addWidget(box, 0, Qt::AlignVCenter);
    return row;
}

void StoreProfileScreen::addFeatureRows(QVBoxLayout* column, QWidget* card, const AppTheme& theme)
{
    // Read once per draw, so a change of business type only reaches the kitchen row through a
    // rebuild().
    const bool retail = m_values.businessType == BusinessType::retail;
    column->addWidget(switchRow(
        QStringLiteral("enableMembershipCard"), ::tr(QStringLiteral("membership_card")),
        ::tr(QStringLiteral("enable_membership_desc")), m_values.enableMembershipCard,
        [this](bool on) { m_values.enableMembershipCard = on; }, card, theme));
    column->addWidget(divider(card, theme));
    column->addWidget(switchRow(
        QStringLiteral("enableCardPayment"),
        ::tr(QStringLiteral("card")) + QLatin1Char(' ') + ::tr(QStringLiteral("checkout")),
        ::tr(QStringLiteral("enable_card_payment_desc")), m_values.enableCardPaymentMethod,
        [this](bool on) { m_values.enableCardPaymentMethod = on; }, card, theme));
    column->addWidget(divider(card, theme));
    column->addWidget(switchRow(
        QStringLiteral("enableScaleLabelScanner"), ::tr(QStringLiteral("scale_label_scanner_setting")),
        ::tr(QStringLiteral("scale_label_scanner_desc")), m_values.enableScaleLabelScanner,
        [this](bool on) { m_values.enableScaleLabelScanner = on; }, card, theme));
    column->addWidget(divider(card, theme));
    // For retail the switch is drawn off whatever the flag holds: a stored true gives true &&
    // !true, which is false. Drawing it this way leaves the flag in m_values alone.
    column->addWidget(switchRow(
        QStringLiteral("requireKitchenBeforeBill"), ::tr(QStringLiteral("require_kitchen_before_bill")),
        ::tr(QStringLiteral("require_kitchen_before_bill_desc")), m_values.requireKitchenBeforeBillCheckout && !retail,
        [this](bool on) { m_values.requireKitchenBeforeBillCheckout = on; }, card, theme, !retail));
    column->addWidget(divider(card, theme));
    const QStringList types = businessTypes();
    QStringList typeNames;
    for (const QString& type : types)
        typeNames << ::tr(businessTypeKey(type));
    // applyBusinessType() works on the whole set of values and the kitchen row depends on the
    // type, so this choice redraws the page where the service type below only stores its word.
    column->addWidget(choiceRow(
        QStringLiteral("businessType"), QStringLiteral("business_type"), types, typeNames, m_values.businessType.text(),
        [this](const QString& type) {
            StoreProfile::applyBusinessType(m_values, StoredWord<BusinessType>::fromStored(type));
            rebuild();
        },
        card, theme));
    column->addWidget(divider(card, theme));
    const QStringList services = serviceTypes();
    // The same list is passed twice, so the service types are shown as their stored words, without
    // translation.
    column->addWidget(choiceRow(
        QStringLiteral("defaultServiceType"), QStringLiteral("default_service_type"), services, services,
        m_values.defaultServiceType.text(),
        [this](const QString& type) { m_values.defaultServiceType = StoredWord<ServiceType>::fromStored(type); }, card,
        theme));
}

// Adds the four store texts. They can be edited only while the override is on; otherwise they
// still show their values, with muted labels.
void StoreProfileScreen::addStoreFields(QVBoxLayout* column, QWidget* card, const AppTheme& theme)
{
    const bool enabled = m_values.overrideStoreProfile;
    struct Field {
        const char* name;
        const char* label;
        QString* value;
        int lines;
    };
    // The pointers lead into m_values, a member of a page that cannot be copied or moved, so they
    // stay valid as long as the page. The handlers are tied to this and end with it.
    const Field fields[]{{"storeNameField", "store_name_label", &m_values.customStoreName, 1},
                         {"storeAddressField", "address_label", &m_values.customStoreAddress, 3},
                         {"storePhoneField", "contact_label", &m_values.customStorePhone, 1},
                         {"receiptFooterField", "notes", &m_values.customReceiptFooter, 2}};
    for (const Field& field : fields) {
        column->addWidget(textLabel(::tr(QString::fromLatin1(field.label)), T::Type::label, theme,
                                    enabled ? &AppTheme::textSecondary : &AppTheme::textMuted, T::Weight::semiBold,
                                    card));
        // Copied out of the loop's entry, because the handlers outlive the fields array and must
        // capture the pointer itself.
        QString* value = field.value;
        QWidget* entry = nullptr;
        if (field.lines == 1) {
            auto* line = new QLineEdit(*value, card);
            line->setMinimumHeight(T::Size::touch);
            // textEdited reports typing only, not text set by code. The text is stored as typed;
            // trimming waits until save().
            connect(line, &QLineEdit::textEdited, this, [value](const QString& text) { *value = text; });
            entry = line;
        } else {
            auto* lines = new QPlainTextEdit(*value, card);
            lines->setInputMethodHints(Qt::ImhMultiLine);
            // Tab moves on to the next field instead of being typed into the text.
            lines->setTabChangesFocus(true);
            const int lineHeight = QFontMetrics(QFont(theme.fontFamily, -1)).lineSpacing() * T::Type::body / 13;
            // Gives room for the wanted number of lines plus three times the medium space: the
            // address gets 3 line heights and the footer 2, each with the same extra.
            lines->setFixedHeight(field.lines * lineHeight + 2 * T::Space::md + T::Space::md);
            // QPlainTextEdit has no signal for typing alone, so textChanged is used. It is
            // connected after the first text was set, so building the field writes nothing back.
            connect(lines, &QPlainTextEdit::textChanged, this, [value, lines] { *value = lines->toPlainText(); });
            entry = lines;
        }
        entry->setObjectName(QString::fromLatin1(field.name));
        Look::filledField(entry, theme, T::Type::body);
        entry->setEnabled(enabled);
        column->addWidget(entry);
    }
}

// Adds the base currency and the exchange rate, both locked while the override is off, like the
// store texts.
void StoreProfileScreen::addCurrencyRows(QVBoxLayout* column, QWidget* card, const AppTheme& theme)
{
    const bool enabled = m_values.overrideStoreProfile;
    auto* currencyRow = new QHBoxLayout;
    currencyRow->addWidget(textLabel(::tr(QStringLiteral("base_currency")), T::Type::body, theme,
                                     enabled ? &AppTheme::title : &AppTheme::textMuted, T::Weight::semiBold, card),
                           1);
    auto* currency = new ChoiceBox(card);
    currency->setObjectName(QStringLiteral("baseCurrency"));
    currency->setMinimumHeight(T::Size::touch);
    currency->setMinimumWidth(110);
    Look::dropDown(currency, theme, T::Type::body);
    currency->setArrowColor(theme.textSecondary);
    // The enum value is stored as an int with each entry, so that findData() can look it up and
    // the handler can turn it back into a CurrencyCode.
    for (const CurrencyCode code : {CurrencyCode::usd, CurrencyCode::khr})
        currency->addItem(toText(code), int(code));
    currency->setCurrentIndex(currency->findData(int(m_values.baseCurrency)));
    currency->setEnabled(enabled);
    connect(currency, &QComboBox::activated, this,
            [this, currency](int index) { m_values.baseCurrency = CurrencyCode(currency->itemData(index).toInt()); });
    currencyRow->addWidget(currency);
    column->addLayout(currencyRow);
    column->addWidget(divider(card, theme));

    column->addWidget(textLabel(::tr(QStringLiteral("exchange_rate_usd_khr")), T::Type::label, theme,
                                enabled ? &AppTheme::textSecondary : &AppTheme::textMuted, T::Weight::semiBold, card));
    // The rate is edited as text and only read as a number in save(). A half-typed rate therefore
    // survives a redraw, and m_values.exchangeRate does not follow the typing.
    auto* rate = new QLineEdit(m_rateText, card);
    rate->setObjectName(QStringLiteral("exchangeRateField"));
    rate->setMinimumHeight(T::Size::touch);
    rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    Look::filledField(rate, theme, T::Type::body);
    rate->setEnabled(enabled);
    connect(rate, &QLineEdit::textEdited, this, [this](const QString& text) { m_rateText = text; });
    column->addWidget(rate);
    // Each draw makes a new field, and save() needs the latest one to scroll to it. The QPointer
    // becomes null when the field is deleted.
    m_rateField = rate;
    // Room for the reason is kept whether or not there is one, so nothing below moves.
    QLabel* error = textLabel(m_rateError, T::Type::small, theme, &AppTheme::dangerInk, T::Weight::semiBold, card,
                              QStringLiteral("exchangeRateError"));
    error->setWordWrap(true);
    error->setMinimumHeight(QFontMetrics(error->font()).height());
    column->addWidget(error);
}

// Runs in the order check, profile, ticket switches, close. It is static and takes a QPointer
// because the page may be destroyed during the wait. A second call while a save is running returns
// at once.
QCoro::Task<void> StoreProfileScreen::save(QPointer<StoreProfileScreen> self)
{
    if (!self || self->m_saving)
        co_return;
    std::optional<double> rate = StoreProfile::parseExchangeRate(self->m_rateText);
    // With the override off the field cannot be edited: a back-office rate that is no rate leaves
    // the custom one as it was rather than blocking the save.
    if (!rate && !self->m_values.overrideStoreProfile)
        rate = self->m_state.profile().custom.exchangeRate;
    // Reached when the typed rate is refused while the override is on, or when the override is off
    // and no fallback was found.
    if (!rate) {
        // The rate stays what it was: nothing is written while the typed one is refused.
        self->m_rateError = ::tr(QStringLiteral("exchange_rate_invalid"));
        // The redraw comes before the scrolling: it puts the reason under the field and replaces
        // the field, so m_rateField must be read afterwards.
        self->rebuild();
        if (self->m_rateField)
            self->scroll()->ensureWidgetVisible(self->m_rateField, 0, 2 * T::Size::touch);
        ToastService::error(self->m_rateError);
        co_return;
    }
    // A reason left from an earlier try is dropped here, and the redraw below takes it off the
    // page.
    self->m_rateError.clear();
    // Trimming and the parsed rate go into a copy. If the save fails, the fields still hold
    // exactly what was typed.
    StoreProfile::Settings values = self->m_values;
    values.customStoreName = values.customStoreName.trimmed();
    values.customStoreAddress = values.customStoreAddress.trimmed();
    values.customStorePhone = values.customStorePhone.trimmed();
    values.customReceiptFooter = values.customReceiptFooter.trimmed();
    values.exchangeRate = *rate;
    // Copied before the wait, so the values sent are those the page had when Save was pressed.
    const OrderTicketSwitches::Flags ticket = self->m_ticket;
    // Set before the redraw, which then shows the spinner and disables the button. The flag also
    // holds off the back button and another save.
    self->m_saving = true;
    self->rebuild();

    // Taken while the page is known to exist, so that the calls below do not go through self.
    PosState& state = self->m_state;
    // The profile first, then the ticket switches; both must be stored before the screen closes.
    bool saved = state.profile().save(state.settings(), values);
    // The switches are sent only if the profile was stored. If they fail, the profile is already
    // written; the page stays open, and the next Save writes both again.
    if (saved)
        saved = co_await state.devices().updateOrderTicketSettings(ticket.logo, ticket.locationStoreName, ticket.title,
                                                                   ticket.waitingNumber);
    // The page may have gone during the wait; then there is nothing left to update, and no message
    // is shown.
    if (!self)
        co_return;
    // Cleared on success and failure alike. After a failure the redraw below enables the button
    // again for another try.
    self->m_saving = false;
    if (!saved) {
        self->rebuild();
        ToastService::error(::tr(QStringLiteral("store_profile_save_failed")));
        co_return;
    }
    // Closes the page with true, which open() returns and the drawer entry turns into its success
    // message.
    self->done(true);
}

// Runs apart from Save and leaves the working copies alone. The page is redrawn however the reset
// ended, provided it still exists.
QCoro::Task<void> StoreProfileScreen::resetWaitingNumber(QPointer<StoreProfileScreen> self)
{
    if (!self)
        co_return;
    co_await OrderTicketSwitches::resetWaitingNumber(self->m_state, QStringLiteral("store_profile_save_failed"));
    if (self)
        self->rebuild();
}

QCoro::Task<void> StoreProfileScreen::openReceiptDesigner(QPointer<StoreProfileScreen> self)
{
    if (!self)
        co_return;
    // The designer's answer is not used: the page is redrawn either way, and unsaved edits remain
    // because the redraw reads the working copies.
    co_await ReceiptTemplateDesignerScreen::open(self, self->m_state);
    if (self)
        self->rebuild();
}

QCoro::Task<void> StoreProfileScreen::openKitchenDesigner(QPointer<StoreProfileScreen> self)
{
    if (!self)
        co_return;
    // Unlike the receipt designer, the answer matters here: without a saved layout the ticket
    // switches keep their unsaved edits and nothing is redrawn.
    const bool saved = co_await KitchenOrderTemplateDesignerScreen::open(self, self->m_state);
    if (!self || !saved)
        co_return;
    // A saved kitchen layout set three of the switches; the waiting number stays as the screen has it.
    const TerminalSettings& settings = self->m_state.settings();
    // Without these copies the next Save would undo the designer's work: if it turned the logo off
    // while m_ticket.logo was still true, save() would send true again.
    self->m_ticket.logo = settings.orderTicketPrintLogo;
    self->m_ticket.locationStoreName = settings.orderTicketPrintLocationStoreName;
    self->m_ticket.title = settings.orderTicketPrintTitle;
    self->rebuild();
}
