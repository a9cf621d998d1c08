/*
 * Shows a modal form that creates or edits a modifier group shared between items, and reports
 * whether it was saved. show() opens the dialog and waits for its answer. The form works on its
 * own copy, m_working: rebuild() draws the scrolling body from it and the controls write back to
 * it. Changes that alter the form's shape, such as type, scope, or adding and removing options,
 * call rebuild() again, while typing and target chips only store their value. save() checks the
 * copy, hands a finished group to the Submit callback and closes only on success.
 */
#include "screens/admin/shared_group_dialog.h"

#include "l10n/app_localizations.h"
#include "models/clock_id.h"
#include "models/modifier_group_words.h"
#include "shell/toast_service.h"
#include "state/catalogue/catalogue_admin_items.h"
#include "state/catalogue/item_editor_state.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/dialog_scroll.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

using T = AppTheme;

namespace {
constexpr int groupMaxWidth = 850;
constexpr int groupMaxHeight = 780;
// Upper limit for the product chips; buildTargets() takes less when the chips need less.
constexpr int productChipsHeight = 280;

QLabel* heading(const QString& text, QWidget* parent, const AppTheme& theme)
{
    QLabel* label = textLabel(text, T::Type::label, theme, &AppTheme::title, T::Weight::bold, parent);
    label->setWordWrap(true);
    return label;
}

QLineEdit* field(const QString& text, const QString& name, QWidget* parent, const AppTheme& theme)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    Look::lineEdit(edit, theme, T::Type::body, T::Size::touch);
    return edit;
}

// A field with its label above it.
QWidget* labelled(const QString& label, QWidget* input, QWidget* parent, const AppTheme& theme)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::xs);
    column->addWidget(textLabel(label, T::Type::small, theme, &AppTheme::textSecondary, T::Weight::semiBold, box));
    // The box takes the input over from whatever parent it was made with, so both are deleted
    // together when the body is replaced.
    input->setParent(box);
    column->addWidget(input);
    return box;
}

QPushButton* chip(const QString& text, const QString& name, bool checked, QWidget* parent, const AppTheme& theme)
{
    QPushButton* button = styledButton(text, name, parent);
    Look::choiceChip(button, theme);
    button->setCheckable(true);
    // Set before the caller connects any handler, so the starting state is not taken for a user's
    // choice.
    button->setChecked(checked);
    button->setMinimumHeight(T::Size::touch);
    // Wide enough for the bold face a chosen chip takes.
    QFont bold(theme.fontFamily);
    bold.setPixelSize(T::Type::body);
    bold.setWeight(QFont::DemiBold);
    button->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(text) + 2 * T::Space::xxl + T::Space::md);
    return button;
}

double priceOf(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0;
}
} // namespace

// Fills the working copy, then builds the fixed frame of title, scroll area and buttons. Only the
// body inside the scroll area is redrawn later.
SharedGroupDialog::SharedGroupDialog(PosState& state, std::optional<ProductModifierGroup> group,
                                     QList<Product> products, QList<Category> categories, Submit submit,
                                     QWidget* parent)
    : ModalDialog(parent), m_state(state), m_editing(group.has_value()), m_categories(std::move(categories)),
      m_products(std::move(products)), m_submit(std::move(submit))
{
    setObjectName(QStringLiteral("sharedGroupDialog"));
    setAttribute(Qt::WA_StyledBackground);
    if (group) {
        m_editedId = group->id;
        m_working = *group;
    } else {
        // A new group starts with one option, in line with removeOption(), which never takes the
        // last one, and save(), which refuses an empty list. The option needs its id at once,
        // because the rows find their option by it.
        m_working.scope = ModifierGroupScope::global;
        ProductModifierOption first;
        first.id = nextClockId();
        first.name = QStringLiteral("Option 1");
        m_working.options = {first};
    }
    // Only listable products get a target chip. The full m_products list is kept as well, because
    // save() needs it to work out the default category.
    for (const Product& product : m_products)
        if (CatalogueAdmin::isListable(product))
            m_targetProducts.append(product);

    const AppTheme& theme = T::forMode(state.settings().isDarkMode);
    Look::dialogCard(this, theme);
    auto* outer = new QVBoxLayout(this);
    // The right margin is short by barRoom, and the head, the foot and the body each add it back.
    // Their contents thus end at the full page margin, while the scroll bar has the strip beside
    // them.
    outer->setContentsMargins(T::Space::page, T::Space::block, T::Space::page - DialogScroll::barRoom, T::Space::block);
    outer->setSpacing(T::Space::xl);
    const QString title =
        ::tr(m_editing ? QStringLiteral("edit_shared_modifier") : QStringLiteral("create_shared_modifier"));
    QHBoxLayout* head = DialogTitleRow::create(
        this, title, QStringLiteral("sharedGroupClose"), theme, T::Type::heading,
        [this] {
            // Closing is ignored during a save, so the dialog stays to receive the result.
            if (!m_busy)
                done(false);
        },
        T::Size::touch);
    head->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    outer->addLayout(head);
    // create() returns only the layout, so the close button is looked up by its object name.
    // setBusy() allows for it being null.
    m_close = findChild<QPushButton*>(QStringLiteral("sharedGroupClose"));

    // The empty widget is a placeholder; the first rebuild() takes it out and puts the real body
    // in.
    m_scroll = DialogScroll::wrap(new QWidget, theme, QStringLiteral("sharedGroupScroll"), this);
    outer->addWidget(m_scroll, 1);

    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    foot->setSpacing(T::Space::xl);
    foot->addStretch();
    // A slow save is said in the stretch's room, so the buttons stay where they are.
    m_slow = new SlowWaitLine(::tr(QStringLiteral("startup_waiting_title")), this);
    m_slow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Look::text(m_slow, theme, T::Type::body, &AppTheme::textSecondary, T::Weight::semiBold);
    foot->addWidget(m_slow);
    m_spinner = new BusySpinner(T::Size::icon, theme.accent, this);
    m_spinner->setObjectName(QStringLiteral("sharedGroupBusy"));
    m_spinner->hide();
    foot->addWidget(m_spinner);
    m_cancel = styledButton(::tr(QStringLiteral("cancel")), QStringLiteral("sharedGroupCancel"), theme,
                            Look::Button::secondary, T::Size::touch, T::Type::body, this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(false); });
    foot->addWidget(m_cancel);
    m_save = styledButton(::tr(m_editing ? QStringLiteral("save") : QStringLiteral("submit")),
                          QStringLiteral("sharedGroupSave"), theme, &AppTheme::primary, &AppTheme::onBrand,
                          T::Size::touch, T::Type::body, this);
    // save() is a coroutine and its task is not kept: it runs on by itself after the click handler
    // returns. It holds the dialog through a QPointer, made here from this.
    connect(m_save, &QPushButton::clicked, this, [this] { save(this); });
    foot->addWidget(m_save);
    outer->addLayout(foot);
    // Has to come last, since rebuild() works on m_scroll.
    rebuild();
}

// Gives the shortest text that reads back as the same number, with at least one decimal: 2 becomes
// "2.0" and 2.5 stays "2.5". Text with an exponent is left alone, because ".0" after the exponent
// would not be a number.
QString SharedGroupDialog::priceText(double price)
{
    QString text = QLocale::c().toString(price, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QSize SharedGroupDialog::sizeHint() const { return {groupMaxWidth, groupMaxHeight}; }

// As tall as allowed whatever the form holds, so that choosing a scope or adding an option never
// moves the buttons under the finger.
QRect SharedGroupDialog::placement(const QSize& area) const
{
    // Takes the preferred size, or 95 percent of the area where that is smaller, and centres it.
    // An area of 1000 by 700 gives 850 by 665 at x 75, y 17. The size never falls below 1 by 1,
    // even for an empty area.
    const int width = std::min(groupMaxWidth, area.width() * 95 / 100);
    const int height = std::min(groupMaxHeight, area.height() * 95 / 100);
    return {QPoint((area.width() - width) / 2, (area.height() - height) / 2),
            QSize(width, height).expandedTo(QSize(1, 1))};
}

QCoro::Task<bool> SharedGroupDialog::show(QWidget* anchor, PosState& state, std::optional<ProductModifierGroup> group,
                                          QList<Product> products, QList<Category> categories, Submit submit)
{
    // With no layer stack for the anchor the dialog cannot open, and the caller gets the same
    // answer as for a cancel.
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return false;
    auto* dialog =
        new SharedGroupDialog(state, std::move(group), std::move(products), std::move(categories), std::move(submit));
    const QVariant answer = co_await stack->openModal(dialog, false);
    // An answer that holds no value converts to false, so only an explicit true counts as saved.
    co_return answer.toBool();
}

// Replaces the whole body with one drawn from m_working. Anything that must survive a redraw has
// to be kept outside the widgets: the form's values in m_working, the typed prices in m_priceTexts
// and the scroll position in the local below.
void SharedGroupDialog::rebuild()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("sharedGroupBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    column->setSpacing(T::Space::xl);

    QLineEdit* name = field(m_working.name, QStringLiteral("sharedGroupName"), body, theme);
    name->setPlaceholderText(QStringLiteral("e.g. Sugar Level, Ice Level, Extra Toppings"));
    // Stores without a redraw, which would replace the field while the user types in it.
    connect(name, &QLineEdit::textEdited, this, [this](const QString& text) { m_working.name = text; });
    column->addWidget(labelled(::tr(QStringLiteral("group_name")) + QStringLiteral(" *"), name, body, theme));
    column->addWidget(buildTypeRow(body, theme));

    column->addWidget(heading(::tr(QStringLiteral("scope")), body, theme));
    column->addWidget(buildScopeChips(body, theme));
    // Only the two narrower scopes have targets to pick. A change of scope leaves both target
    // lists as they are, so going back to a scope shows the earlier picks again.
    if (m_working.scope == ModifierGroupScope::category) {
        column->addWidget(heading(::tr(QStringLiteral("target_categories")), body, theme));
        column->addWidget(buildTargets(body, theme, true));
    } else if (m_working.scope == ModifierGroupScope::product) {
        column->addWidget(heading(::tr(QStringLiteral("target_products")), body, theme));
        column->addWidget(buildTargets(body, theme, false));
    }

    auto* line = new QWidget(body);
    line->setFixedHeight(1);
    Look::fill(line, theme, &AppTheme::divider);
    column->addWidget(line);
    auto* optionsHead = new QHBoxLayout;
    optionsHead->addWidget(heading(::tr(QStringLiteral("options_choices")), body, theme), 1);
    QPushButton* add = styledButton(::tr(QStringLiteral("add_option")), QStringLiteral("sharedGroupAddOption"), body,
                                    AppIcons::pixmap(AppIcons::Kind::plus, 18, theme.accent));
    Look::textButton(add, theme, &AppTheme::accent, T::Size::touch, T::Type::body);
    // The id is made here so that the new row's handlers can find their option straight after the
    // redraw.
    connect(add, &QPushButton::clicked, this, [this] {
        ProductModifierOption option;
        option.id = nextClockId();
        option.productModifierGroupId = m_editedId;
        option.name = QStringLiteral("New Option");
        m_working.options.append(option);
        rebuild();
    });
    optionsHead->addWidget(add);
    column->addLayout(optionsHead);
    for (int i = 0; i < m_working.options.size(); ++i)
        column->addWidget(buildOptionRow(i, body, theme));
    column->addStretch(1);

    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater(); // a redraw may come from one of its own controls
    // setBusy() enables and disables the body through this pointer, so it must follow each swap.
    m_body = body;
    m_scroll->setWidget(body);
    DialogScroll::keepBarRoom(m_scroll);
    // A new body starts enabled, so the busy state is applied to it again.
    body->setEnabled(!m_busy);
    // Done after the new body is in place, since the bar's range depends on it. Qt limits the
    // value to that range if the form has become shorter.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget* SharedGroupDialog::buildTypeRow(QWidget* parent, const AppTheme& theme)
{
    auto* box = new ChoiceBox;
    box->setObjectName(QStringLiteral("sharedGroupType"));
    const QList<QPair<ModifierGroupType, QString>> types{
        {ModifierGroupType::optional, QStringLiteral("type_optional")},
        {ModifierGroupType::required, QStringLiteral("type_required")},
        {ModifierGroupType::instructional, QStringLiteral("type_instructional")}};
    for (const auto& [value, key] : types)
        box->addItem(::tr(key), toText(value));
    // The box shows what shownGroupType() makes of the stored type, which may differ from the
    // stored value; m_working itself is not changed here.
    box->setCurrentIndex(box->findData(toText(ItemEditorState::shownGroupType(m_working.type))));
    box->setMinimumHeight(T::Size::touch);
    Look::dropDown(box, theme, T::Type::body);
    box->setArrowColor(theme.textSecondary);
    // Only a choice made by hand replaces the stored type, so "required" stays as it was stored.
    connect(box, &QComboBox::activated, this, [this, box](int index) {
        // The item data is the type's text form, turned back into the enum here. Text that matches
        // no type, or the type already stored, changes nothing and saves a redraw.
        const std::optional<ModifierGroupType> chosen = fromText<ModifierGroupType>(box->itemData(index).toString());
        if (!chosen || m_working.type == *chosen)
            return;
        m_working.type = *chosen;
        // Needed because the type decides whether the option rows show a price field or the word
        // for free.
        rebuild();
    });
    return labelled(::tr(QStringLiteral("modifier_type")), box, parent, theme);
}

// The chips act as a set of radio buttons, with m_working.scope as the single record of which one
// is chosen.
QWidget* SharedGroupDialog::buildScopeChips(QWidget* parent, const AppTheme& theme)
{
    auto* row = new QWidget(parent);
    auto* flow = new FlowLayout(row, T::Space::md, T::Space::md);
    flow->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<ModifierGroupScope, QString>> scopes{
        {ModifierGroupScope::global, QStringLiteral("scope_global")},
        {ModifierGroupScope::category, QStringLiteral("scope_category")},
        {ModifierGroupScope::product, QStringLiteral("scope_product")}};
    for (const auto& [value, key] : scopes) {
        QPushButton* button =
            chip(::tr(key), QStringLiteral("sharedGroupScope") + toText(value), m_working.scope == value, row, theme);
        // Qt has already flipped a checkable button when clicked arrives, so a click on the chosen
        // chip has just unchecked it. For another chip the redraw sets all the checks from the new
        // scope.
        connect(button, &QPushButton::clicked, this, [this, button, value] {
            if (m_working.scope == value) {
                button->setChecked(true); // the chosen scope stays chosen
                return;
            }
            m_working.scope = value;
            rebuild();
        });
        flow->addWidget(button);
    }
    return row;
}

// Builds one chip per category or per listable product, checked when its id is in the matching
// target list. Chips change only their own id, so a stored id that has no chip stays in the list.
QWidget* SharedGroupDialog::buildTargets(QWidget* parent, const AppTheme& theme, bool categories)
{
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, T::Space::md, T::Space::md);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<int>& targets = categories ? m_working.targetCategoryIds : m_working.targetProductIds;
    const auto addChip = [&](int id, const QString& text) {
        const QString name = (categories ? QStringLiteral("sharedGroupCategory") : QStringLiteral("sharedGroupProduct"))
            + QString::number(id);
        QPushButton* button = chip(text, name, targets.contains(id), chips, theme);
        // The handler keeps the id and picks the list again from m_working when it runs. The list
        // holds no id twice through this path: with 3 and 5 stored, switching 5 off leaves 3, and
        // switching it on again appends 5 once.
        connect(button, &QPushButton::toggled, this, [this, categories, id](bool on) {
            QList<int>& list = categories ? m_working.targetCategoryIds : m_working.targetProductIds;
            if (on && !list.contains(id))
                list.append(id);
            else if (!on)
                list.removeAll(id);
        });
        flow->addWidget(button);
    };
    if (categories) {
        for (const Category& category : m_categories)
            addChip(category.id, category.name);
        chips->setParent(parent);
        return chips;
    }
    for (const Product& product : m_targetProducts)
        addChip(product.id, product.name);
    // Products can be many: their chips scroll in a box of their own.
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("sharedGroupProducts"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The chips widget follows the width of the viewport, so the flow layout wraps its rows and no
    // sideways scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(scroll, theme);
    scroll->setWidget(chips);
    KineticScroll::enable(scroll);
    // The height is worked out for the dialog's greatest width less its margins, not for the
    // actual one. It is then held between one touch height and productChipsHeight: a wanted 400
    // becomes 280, and the rest scrolls.
    const int wanted = DialogScroll::heightAt(flow, groupMaxWidth - 2 * T::Space::page - T::Space::section);
    scroll->setFixedHeight(std::min(productChipsHeight, std::max(int(T::Size::touch), wanted)));
    return scroll;
}

QWidget* SharedGroupDialog::buildOptionRow(int index, QWidget* parent, const AppTheme& theme)
{
    const ProductModifierOption& option = m_working.options[index];
    // The handlers take this copy of the id; the reference above points into the list and is good
    // only while the row is being built.
    const QString optionId = option.id;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("sharedGroupOption%1").arg(index));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(T::Space::md);

    // Edits find their option by id: a row may outlive a removal above it until the redraw.
    const auto edit = [this, optionId](const std::function<void(ProductModifierOption&)>& change) {
        for (ProductModifierOption& o : m_working.options)
            if (o.id == optionId)
                change(o);
    };
    QLineEdit* name = field(option.name, QStringLiteral("sharedGroupOptionName%1").arg(index), row, theme);
    connect(name, &QLineEdit::textEdited, this,
            [edit](const QString& text) { edit([&](ProductModifierOption& o) { o.name = text; }); });
    layout->addWidget(labelled(::tr(QStringLiteral("option_name")), name, row, theme), 3);

    // An instructional group shows no price field. The stored price and any typed text are left
    // alone, so they come back when the type is changed again.
    if (m_working.type == ModifierGroupType::instructional) {
        QLabel* free = textLabel(::tr(QStringLiteral("free")), T::Type::body, theme, &AppTheme::textMuted,
                                 T::Weight::semiBold, row, QStringLiteral("sharedGroupOptionFree%1").arg(index));
        free->setMinimumHeight(T::Size::touch);
        layout->addWidget(labelled(QString(), free, row, theme), 2);
    } else {
        // Text typed earlier wins over the formatted number, so a redraw does not rewrite it:
        // "2.50" is stored as 2.5, which priceText() would show as "2.5".
        const QString typed = m_priceTexts.value(optionId, priceText(option.price));
        QLineEdit* price = field(typed, QStringLiteral("sharedGroupOptionPrice%1").arg(index), row, theme);
        // Asks an on-screen keyboard for number keys but does not restrict the text, which is why
        // priceOf() copes with anything typed.
        price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(price, &QLineEdit::textEdited, this, [this, edit, optionId](const QString& text) {
            m_priceTexts.insert(optionId, text);
            const double value = priceOf(text);
            edit([&](ProductModifierOption& o) { o.price = value; });
        });
        layout->addWidget(labelled(::tr(QStringLiteral("price")), price, row, theme), 2);
    }

    auto* remove = new QPushButton(row);
    remove->setObjectName(QStringLiteral("sharedGroupOptionDelete%1").arg(index));
    remove->setFixedSize(T::Size::touch, T::Size::touch);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIcon(AppIcons::pixmap(AppIcons::Kind::trash, T::Size::icon, theme.danger));
    remove->setIconSize(QSize(T::Size::icon, T::Size::icon));
    Look::glyphButton(remove, theme, &AppTheme::danger, &AppTheme::dangerSoft, T::Size::touch, T::Type::body);
    // The position is looked up at the moment of the click, since earlier removals may have
    // shifted it. removeOption() redraws the form, and this button survives until its handler ends
    // because the old body is deleted later.
    connect(remove, &QPushButton::clicked, this, [this, optionId] {
        for (int i = 0; i < m_working.options.size(); ++i)
            if (m_working.options[i].id == optionId)
                removeOption(i);
    });
    // Lines the button up with the input fields rather than with the labels above them.
    layout->addWidget(remove, 0, Qt::AlignBottom);
    return row;
}

// Removes one option and redraws, but refuses to take the last one. The index must be a valid
// position in the options.
void SharedGroupDialog::removeOption(int index)
{
    if (m_working.options.size() <= 1) {
        ToastService::error(QStringLiteral("Must have at least one option"));
        return;
    }
    // Goes before removeAt(), because the id is read from the option that is about to disappear.
    m_priceTexts.remove(m_working.options[index].id);
    m_working.options.removeAt(index);
    rebuild();
}

// The one place that switches the dialog in and out of saving. The flag is also read by save(),
// rebuild() and the title row's close handler, so it has to change together with the controls.
void SharedGroupDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_spinner->setVisible(busy);
    m_slow->follow(busy);
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    if (m_close)
        m_close->setEnabled(!busy);
    if (m_body)
        m_body->setEnabled(!busy);
}

// Works through self and not through this, because the dialog may be destroyed while the save is
// awaited. The QPointer is passed by value, so it lives in the coroutine and becomes null in that
// case.
QCoro::Task<void> SharedGroupDialog::save(QPointer<SharedGroupDialog> self)
{
    // Refuses a second save while one is still running.
    if (!self || self->m_busy)
        co_return;
    const QString name = self->m_working.name.trimmed();
    if (name.isEmpty()) {
        ToastService::error(::tr(QStringLiteral("fill_required_fields")));
        co_return;
    }
    if (self->m_working.options.isEmpty()) {
        ToastService::error(QStringLiteral("Add at least one option"));
        co_return;
    }
    // The trimmed name and the id go into a copy, so after a failed save the form still holds what
    // the user entered.
    ProductModifierGroup group = self->m_working;
    // An edited group keeps the id it came with; a new one gets its id only now, on each attempt.
    group.id = self->m_editing ? self->m_editedId : nextClockId();
    group.productId = 0;
    group.name = name;
    const int categoryId = CatalogueAdmin::defaultCategoryId(group, self->m_products, self->m_categories);
    // Set before the wait begins, so the form can be neither changed nor sent again in the
    // meantime.
    self->setBusy(true);
    const Submit submit = self->m_submit; // lives in this frame, whatever becomes of the dialog
    const bool saved = co_await submit(group, categoryId);
    // Must be tested before any other use of the dialog after the wait.
    if (!self)
        co_return;
    if (saved) {
        // The true given here is the answer that show() passes on to its caller.
        self->done(true);
        co_return;
    }
    // After a failed save the dialog stays open and usable for another try. No message is given
    // here, so any explanation has to come from the Submit callback.
    self->setBusy(false);
}
