/*
 * Shows the item editor as a modal layer and carries its save through to the end. showItemDialog()
 * loads an ItemEditorState and builds the dialog around it; build() lays out the fixed frame once,
 * and rerender() replaces the inventory, variant and modifier bodies whenever an editor asks for
 * it. The edited data lives in the state object, not in the bodies. save() validates, locks the
 * dialog and awaits the state's save, with callbacks that close the dialog, give notice and reload
 * the opening screen. Dialog and screen may each vanish during that wait, so both are held by
 * guarded pointers.
 */
#include "screens/admin/item_editor_dialog.h"

#include "l10n/app_localizations.h"
#include "screens/admin/image_choice.h"
#include "screens/admin/item_editor_form.h"
#include "screens/admin/modifier_group_editor.h"
#include "screens/admin/variant_editor.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/dialog_scroll.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using T = AppTheme;
namespace F = ItemEditorForm;

namespace {
constexpr int maxWidth = 850;
constexpr int maxHeight = 700;

ItemEditorState::Lists listsOf(const ItemEditorContext& context)
{
    return {context.products, context.categories, context.sharedGroups};
}

// The screen's reload, only while the screen that opened the editor is still there.
QCoro::Task<void> reloadIfShown(QPointer<QWidget> host, std::function<QCoro::Task<void>()> reload,
                                std::function<void(bool)> setBusy)
{
    // The parameters are taken by value, so the callables live in this coroutine until the reload
    // has ended, whatever becomes of the editor.
    if (!host || !reload)
        co_return;
    co_await reload();
    // Asked again because the screen may have closed during the reload, and setBusy acts on that
    // screen.
    if (host && setBusy)
        setBusy(false);
}
} // namespace

// The context is copied, not moved, into the delegate call: the order in which arguments are
// evaluated is open, and listsOf() must still find the lists filled.
ItemEditorDialog::ItemEditorDialog(PosState& state, ItemEditorContext context, QWidget* parent)
    : ItemEditorDialog(state, context, ItemEditorState(listsOf(context), std::nullopt), parent)
{ }

// m_work is a reference into the object m_workOwner holds, so m_workOwner must stay declared
// before it. The outer context is moved from here; use m_context afterwards.
ItemEditorDialog::ItemEditorDialog(PosState& state, ItemEditorContext context, ItemEditorState work, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_context(std::move(context)),
      m_workOwner(std::make_shared<ItemEditorState>(std::move(work))), m_work(*m_workOwner)
{
    setObjectName(QStringLiteral("itemEditorDialog"));
    build();
}

const AppTheme& ItemEditorDialog::theme() const { return T::forMode(m_state.settings().isDarkMode); }

void ItemEditorDialog::build()
{
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& t = theme();
    Look::dialogCard(this, t);
    auto* outer = new QVBoxLayout(this);
    // The right margin is short by the scroll bar's room, and the title row, body and button row
    // each add it back. Their contents therefore end at the full page margin, while the bar stands
    // inside that margin.
    outer->setContentsMargins(T::Space::page, T::Space::block, T::Space::page - DialogScroll::barRoom, T::Space::block);
    outer->setSpacing(T::Space::xl);

    const bool editing = m_work.isEditing();
    QHBoxLayout* head = DialogTitleRow::create(
        this, ::tr(editing ? QStringLiteral("edit_item") : QStringLiteral("add_item")),
        QStringLiteral("itemEditorClose"), t, T::Type::heading,
        [this] {
            // The same rule as the cancel button: closed to the user while a save runs, open again
            // once showCheck() has set m_checking.
            if (!m_busy || m_checking)
                done();
        },
        T::Size::touch);
    auto* mark = new QLabel(this);
    mark->setPixmap(AppIcons::pixmap(editing ? AppIcons::Kind::edit : AppIcons::Kind::plus, T::Size::icon, t.accent));
    // Index 0 puts the mark before the title, and the gap at index 1 falls between the two.
    head->insertWidget(0, mark);
    head->insertSpacing(1, T::Space::md);
    head->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    outer->addLayout(head);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("itemEditorContent"));
    auto* body = new QVBoxLayout(m_content);
    body->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    body->setSpacing(T::Space::section);
    buildMainSection(body);
    buildInventorySection(body);
    // Only the section frames are made here; rerender() puts the variant and modifier editors into
    // them.
    m_variantsLayout = F::section(m_content, body, QStringLiteral("itemVariantsSection"),
                                  ::tr(QStringLiteral("variants")), AppIcons::Kind::sizes, t);
    m_modifiersLayout = F::section(m_content, body, QStringLiteral("itemModifiersSection"),
                                   ::tr(QStringLiteral("modifiers")), AppIcons::Kind::settings, t);
    body->addStretch(1);
    QScrollArea* scroll = DialogScroll::wrap(m_content, t, QStringLiteral("itemEditorScroll"), this);
    DialogScroll::keepBarRoom(scroll);
    outer->addWidget(scroll, 1);
    // Above the buttons, taking its room from the body, so they stay where the finger left them.
    m_check = new QLabel(this);
    m_check->setObjectName(QStringLiteral("itemEditorCheck"));
    m_check->setWordWrap(true);
    Look::text(m_check, t, T::Type::body, &AppTheme::hintText, T::Weight::semiBold);
    m_check->hide();
    outer->addWidget(m_check);

    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    foot->setSpacing(T::Space::xl);
    foot->addStretch(1);
    // A slow save is said in the stretch's room, so the buttons stay where they are.
    m_slow = new SlowWaitLine(::tr(QStringLiteral("startup_waiting_title")), this);
    m_slow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Look::text(m_slow, t, T::Type::body, &AppTheme::textSecondary, T::Weight::semiBold);
    foot->addWidget(m_slow);
    m_spinner = new BusySpinner(28, t.accent, this);
    m_spinner->setObjectName(QStringLiteral("itemEditorBusy"));
    m_spinner->hide();
    foot->addWidget(m_spinner);
    m_cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    m_cancel->setObjectName(QStringLiteral("itemEditorCancel"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    Look::button(m_cancel, t, Look::Button::secondary, T::Size::touch, T::Type::body);
    // The condition repeats what the enabled state says, so a click that still arrives during a
    // save does not close the dialog.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_busy || m_checking)
            done();
    });
    foot->addWidget(m_cancel);
    m_save =
        new QPushButton(Look::buttonLabel(::tr(editing ? QStringLiteral("save") : QStringLiteral("submit"))), this);
    m_save->setObjectName(QStringLiteral("itemEditorSave"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setMinimumWidth(120);
    Look::button(m_save, t, Look::Button::primary, T::Size::touch, T::Type::body);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    foot->addWidget(m_save);
    outer->addLayout(foot);

    // Comes last because it adds bodies to the section layouts made above.
    rerender();
}

// The flag is needed beside the pointer: a QPointer turns null when the screen is destroyed, and
// save() must tell that from a host that was never set.
void ItemEditorDialog::setHost(QWidget* host)
{
    m_hasHost = true;
    m_host = host;
}

QSize ItemEditorDialog::sizeHint() const { return {maxWidth, maxHeight}; }

// Centres the dialog, within 95% of the width and 94% of the height. In 1024x768 it keeps 850x700
// at (87, 34); in 800x600 it becomes 760x564 at (20, 18). An empty area still gives a 1x1 size.
QRect ItemEditorDialog::placement(const QSize& area) const
{
    const QSize size(std::min(maxWidth, area.width() * 95 / 100), std::min(maxHeight, area.height() * 94 / 100));
    return {QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
            size.expandedTo(QSize(1, 1))};
}

// Builds the three bodies anew from m_work. The editors call this themselves through the lambdas
// they are given, so it can run inside a handler of a widget it is replacing.
void ItemEditorDialog::rerender()
{
    const AppTheme& t = theme();
    refreshMain();
    auto replace = [](QVBoxLayout* layout, QPointer<QWidget>& slot, QWidget* next) {
        // The old part may hold the button whose press asked for this: it goes once that is done.
        if (slot) {
            // Deletion waits for the event loop; hidden until then, the old body takes no room in
            // the layout beside the new one.
            slot->hide();
            slot->deleteLater();
        }
        slot = next;
        layout->addWidget(next);
    };
    replace(m_inventoryLayout, m_inventoryBody, inventoryBody());
    replace(m_variantsLayout, m_variantsBody,
            new VariantEditor(
                m_work, t, m_state.settings().isDarkMode, [this] { rerender(); }, m_content));
    replace(m_modifiersLayout, m_modifiersBody,
            new ModifierGroupEditor(
                m_work, t, [this] { rerender(); }, m_content));
}

// Both directions also end a running check, so a new save or a failed one starts from a clean
// state with the check line hidden.
void ItemEditorDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_checking = false;
    m_check->hide();
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_spinner->setVisible(busy);
    m_slow->follow(busy);
}

// Called from within a save, so m_busy stays true: Save remains off and save() still refuses to
// start. Cancel opens up, and the check line takes over from the slow-wait line. A later call just
// replaces the text.
void ItemEditorDialog::showCheck(const QString& line)
{
    m_checking = true;
    m_cancel->setEnabled(true);
    m_slow->follow(false, 0);
    m_check->setText(line);
    m_check->show();
}

QCoro::Task<void> ItemEditorDialog::save()
{
    // save() is public, so the disabled button alone would not keep a second save out.
    if (m_busy)
        co_return;
    // Checked before the dialog is locked: a refusal leaves the fields and buttons usable as they
    // are.
    if (const std::optional<QString> refusal = m_work.validate()) {
        ToastService::error(*refusal);
        co_return;
    }
    QPointer<ItemEditorDialog> self(this);
    // Without a host the editor stands for itself.
    QPointer<QWidget> host = m_hasHost ? m_host : QPointer<QWidget>(this);
    // Taken into locals because the dialog may be destroyed during the co_await; the callbacks
    // below carry copies for the same reason.
    PosState& state = m_state;
    const ItemEditorContext context = m_context;
    const bool editing = m_work.isEditing();
    setBusy(true);
    const bool hostless = !m_hasHost;
    auto onStored = [self, host, context, editing, hostless] {
        if (self)
            self->done(true);
        // The screen that opened the editor is gone, so nobody is there for the notice. A hostless
        // editor passes, although its own pointer may have turned null after done().
        if (!host && !hostless)
            return;
        ToastService::success(
            ::tr(editing ? QStringLiteral("item_updated_success") : QStringLiteral("item_created_success")));
        // The counterpart is setBusy(false) in reloadIfShown(), once the reload is through.
        if (context.setBusy)
            context.setBusy(true);
    };
    // A plain lambda, not a coroutine: it passes copies into reloadIfShown(), so the running
    // reload does not depend on this lambda staying alive.
    auto reload = [host, context]() { return reloadIfShown(host, context.reloadList, context.setBusy); };
    // The first callback shows the check line; the second answers whether the editor is still
    // open, which stops being so when the user leaves during the check.
    CatalogueWriteCheck::Watcher watcher{[self](const QString& line) {
                                             if (self)
                                                 self->showCheck(line);
                                         },
                                         [self] { return self && !self->isDone(); }};
    // A second share of the state. Going through m_work instead would leave the running save with
    // a dangling reference if the dialog is deleted meanwhile.
    const std::shared_ptr<ItemEditorState> work = m_workOwner;
    const ItemEditorState::SaveOutcome outcome = co_await work->save(state, onStored, reload, std::move(watcher));
    // After a stored item nothing is left to unlock, and a dialog the user has already left needs
    // neither its buttons back nor an error notice.
    if (outcome.saved || (self && self->isDone()))
        co_return;
    // Save is offered again with the typed values still in place.
    if (self)
        self->setBusy(false);
    if (host && !outcome.errorText.isEmpty())
        ToastService::error(outcome.errorText);
}

// Loads first and shows afterwards, so the dialog never appears half filled. If the anchor is
// destroyed during the load, or has no layer stack, nothing opens.
QCoro::Task<void> ItemEditorDialog::showItemDialog(QWidget* anchor, PosState& state, ItemEditorContext context,
                                                   std::optional<Product> product)
{
    QPointer<QWidget> host(anchor);
    ItemEditorState work = co_await ItemEditorState::open(state, listsOf(context), std::move(product));
    if (!host)
        co_return;
    LayerStack* stack = LayerStack::of(host);
    if (!stack)
        co_return;
    // Both flags must be read before work is moved into the dialog below. Failing to load variants
    // or modifier groups gives a warning but does not keep the editor from opening.
    if (!work.variantsLoaded)
        ToastService::warning(::tr(QStringLiteral("item_variants_not_loaded")));
    if (!work.modifierGroupsLoaded)
        ToastService::warning(::tr(QStringLiteral("item_modifiers_not_loaded")));
    // Shown, not awaited: the editor reports its own outcome.
    auto* dialog = new ItemEditorDialog(state, std::move(context), std::move(work));
    // Set before the dialog is shown, so a save cannot start while it still counts as hostless.
    dialog->setHost(host);
    stack->openModal(dialog, false);
}
