/*
 * Builds the form for one category and carries its values through a save. The lists handed to
 * open() fill the parent choice and the branch chips; draft() later reads name, picture, switch
 * and parent straight from the widgets, while the chosen branches live in m_branchIds, which the
 * chips only mirror. A tap on the confirm button runs save(), a coroutine that checks the draft,
 * locks the form with setBusy(), awaits CategoryAdmin::save() and then either closes with true or
 * unlocks the form with everything still in it. During that wait showCheck() may be called to let
 * the user leave. m_busy and m_checking together decide which controls respond.
 */
#include "screens/admin/category_dialog.h"

#include "l10n/app_localizations.h"
#include "screens/admin/image_choice.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/dialog_scroll.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/kit/text_label.h"
#include "ui/kit/toggle_switch.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
// The width sizeHint() asks for; placement() cuts it down when the window is narrower.
constexpr int kWidth = 520;
constexpr int kPictureHeight = 120;

// A field's caption, a little apart from the field above it.
void addCaption(QVBoxLayout* layout, const QString& text, const AppTheme& t, QWidget* parent)
{
    QLabel* l = textLabel(text, T::Type::label, t, &AppTheme::title, T::Weight::bold, parent);
    l->setWordWrap(true);
    layout->addSpacing(T::Space::xs);
    layout->addWidget(l);
}
} // namespace

// `state` is kept by reference and has to outlive the dialog. The lists and the edited category
// are the dialog's own copies, so a reload in the caller does not change the choices on offer
// here.
CategoryDialog::CategoryDialog(PosState& state, QList<Category> categories, QList<CategoryAdmin::Branch> branches,
                               std::optional<Category> editing, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_categories(std::move(categories)), m_branches(std::move(branches)),
      m_editing(std::move(editing))
{
    setObjectName(QStringLiteral("categoryDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& t = T::forMode(state.settings().isDarkMode);
    Look::dialogCard(this, t);
    // Has to come before buildBody(), because the branch chips are checked from this list while
    // they are built. A new category starts with an empty list, which the chips show as "all
    // branches".
    if (m_editing)
        m_branchIds = m_editing->branchIds;

    auto* outer = new QVBoxLayout(this);
    // The right margin gives up barRoom to the scroll bar. The title row and the footer add it
    // back as their own right margin, so their contents still end T::Space::page from the edge.
    outer->setContentsMargins(T::Space::page, T::Space::block, T::Space::page - DialogScroll::barRoom, T::Space::block);
    outer->setSpacing(T::Space::xl);
    // Fixed texts: these two titles have no entry in the table.
    const QString title = m_editing ? QStringLiteral("Edit Category") : QStringLiteral("Add Category");
    QHBoxLayout* head = DialogTitleRow::create(
        this, title, QStringLiteral("categoryDialogClose"), t, T::Type::heading,
        [this] {
            // m_busy stays set while an outcome is read back, so m_checking is what opens this way
            // out again. During the write itself the tap does nothing.
            if (!m_busy || m_checking)
                done(false);
        },
        T::Size::touch);
    head->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    outer->addLayout(head);
    QScrollArea* scroll = DialogScroll::wrap(buildBody(t), t, QStringLiteral("categoryDialogScroll"), this);
    DialogScroll::keepBarRoom(scroll);
    outer->addWidget(scroll, 1);
    // Above the buttons, taking its room from the body, so they stay where the finger left them.
    m_check = textLabel(QString(), T::Type::body, t, &AppTheme::hintText, T::Weight::semiBold, this);
    m_check->setObjectName(QStringLiteral("categoryDialogCheck"));
    m_check->setWordWrap(true);
    // A hidden widget takes no room in a layout, so sizeHint() does not count this line.
    m_check->hide();
    outer->addWidget(m_check);
    outer->addLayout(buildFooter(t));
}

// The picture, the name, the parent, the active switch and, where there are branches, their chips.
QWidget* CategoryDialog::buildBody(const AppTheme& t)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("categoryDialogBody"));
    // Kept as a member because sizeHint() works out the dialog's height from this layout.
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    m_bodyLayout->setSpacing(T::Space::md);

    m_image = new ImageChoice(m_state, body);
    // The width limits are opened up so that the Expanding policy can stretch the picture across
    // the body; only the height is fixed.
    m_image->setMinimumWidth(0);
    m_image->setMaximumWidth(QWIDGETSIZE_MAX);
    m_image->setFixedHeight(kPictureHeight);
    m_image->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_image->setImageUrl(m_editing ? m_editing->imageUrl : QString());
    m_bodyLayout->addWidget(m_image);

    addCaption(m_bodyLayout, ::tr(QStringLiteral("category_name")) + QStringLiteral(" *"), t, body);
    m_name = new QLineEdit(m_editing ? m_editing->name : QString(), body);
    m_name->setObjectName(QStringLiteral("categoryName"));
    m_name->setPlaceholderText(::tr(QStringLiteral("eg_beverages")));
    Look::lineEdit(m_name, t, T::Type::body, T::Size::touch);
    m_bodyLayout->addWidget(m_name);

    addCaption(m_bodyLayout, ::tr(QStringLiteral("parent_category")), t, body);
    m_bodyLayout->addWidget(buildParentChoice(body, t));

    auto* activeRow = new QHBoxLayout;
    activeRow->setContentsMargins(0, T::Space::xs, 0, 0);
    activeRow->addWidget(
        textLabel(::tr(QStringLiteral("is_active")), T::Type::body, t, &AppTheme::title, T::Weight::semiBold, body), 1);
    m_active = new ToggleSwitch(t.accent, t.outline, t.onBrand, body);
    m_active->setObjectName(QStringLiteral("categoryActive"));
    m_active->setChecked(m_editing ? m_editing->isActive : true);
    activeRow->addWidget(m_active);
    m_bodyLayout->addLayout(activeRow);

    // Without branches there are no chips, so m_branchIds keeps what the edited category carried
    // and goes back unchanged with the save.
    if (!m_branches.isEmpty())
        m_bodyLayout->addWidget(buildBranchChoice(body));
    m_bodyLayout->addStretch();
    return body;
}

// "All", then every category that may hold this one; a stored parent stays chosen.
QWidget* CategoryDialog::buildParentChoice(QWidget* parent, const AppTheme& t)
{
    m_parent = new ChoiceBox(parent);
    m_parent->setObjectName(QStringLiteral("categoryParent"));
    m_parent->setMinimumHeight(T::Size::touch);
    Look::dropDown(m_parent, t, T::Type::body);
    m_parent->setArrowColor(t.textSecondary);
    // The invalid QVariant marks "no parent". draft() tests for validity rather than for a special
    // number, so no id is reserved for this row.
    m_parent->addItem(::tr(QStringLiteral("all")), QVariant());
    const std::optional<int> editedId = m_editing ? std::optional<int>(m_editing->id) : std::nullopt;
    for (const Category& c : CategoryAdmin::parentChoices(m_categories, editedId))
        m_parent->addItem(c.name, c.id);
    if (m_editing && m_editing->parentCategoryId) {
        const int parentId = *m_editing->parentCategoryId;
        // A stored parent that is not offered stays as it was until another is picked.
        if (m_parent->findData(parentId) < 0)
            m_parent->addItem(QStringLiteral("ID: ") + QString::number(parentId), parentId);
        // If the stored parent is 7 and 7 is not among the choices, the first lookup gives -1, a
        // row "ID: 7" is appended and this lookup finds it. The draft then sends 7 back unless
        // another row is picked.
        m_parent->setCurrentIndex(m_parent->findData(parentId));
    }
    return m_parent;
}

// Cancel, and Submit (Save when editing) with the spinner it shows while busy; a slow save is
// said beside them, in the room the stretch leaves, so they stay where the finger left them.
QLayout* CategoryDialog::buildFooter(const AppTheme& t)
{
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    foot->setSpacing(T::Space::xl);
    foot->addStretch();
    m_slow = new SlowWaitLine(::tr(QStringLiteral("startup_waiting_title")), this);
    m_slow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Look::text(m_slow, t, T::Type::body, &AppTheme::textSecondary, T::Weight::semiBold);
    foot->addWidget(m_slow);
    m_cancel = styledButton(::tr(QStringLiteral("cancel")), QStringLiteral("categoryDialogCancel"), t,
                            Look::Button::secondary, T::Size::touch, T::Type::body, this);
    // No test of m_busy is needed here: setBusy() disables the button for the write and
    // showCheck() enables it again for the read-back.
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(false); });
    foot->addWidget(m_cancel);
    m_confirm = styledButton(::tr(m_editing ? QStringLiteral("save") : QStringLiteral("submit")),
                             QStringLiteral("categoryDialogConfirm"), t, Look::Button::primary, T::Size::touch,
                             T::Type::body, this);
    // setBusy() empties the label, and without a minimum width the button could shrink around the
    // spinner.
    m_confirm->setMinimumWidth(120);
    m_spinner = new BusySpinner(20, t.onBrand, m_confirm);
    m_spinner->setObjectName(QStringLiteral("categoryDialogBusy"));
    m_spinner->hide();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. save() guards itself against a second start and against the dialog going away.
    connect(m_confirm, &QPushButton::clicked, this, [this] { save(this); });
    foot->addWidget(m_confirm);
    return foot;
}

// A click makes Qt flip the checkable chip by itself, so the handlers change m_branchIds and then
// let refreshChips() set the checks from that list. This is also what turns "all" back on when it
// is tapped while already chosen.
QWidget* CategoryDialog::buildBranchChoice(QWidget* parent)
{
    const AppTheme& t = T::forMode(m_state.settings().isDarkMode);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("categoryBranches"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, T::Space::md, 0, 0);
    column->setSpacing(T::Space::xs);
    column->addWidget(textLabel(::tr(QStringLiteral("applicable_branches")), T::Type::label, t, &AppTheme::title,
                                T::Weight::bold, box));
    QLabel* hint = textLabel(::tr(QStringLiteral("all_branches_hint")), T::Type::small, t, &AppTheme::textSecondary,
                             T::Weight::regular, box);
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* chips = new QWidget(box);
    auto* flow = new FlowLayout(chips, T::Space::md, T::Space::md);
    flow->setContentsMargins(0, T::Space::xs, 0, 0);
    // Appends to m_chips in the order of the calls, and refreshChips() finds chips by position.
    // "All" must therefore be made first, and the branches in the order of m_branches.
    auto chip = [&](const QString& text, const QString& name) {
        auto* button = new QPushButton(Look::buttonLabel(text), chips);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(T::Size::touch);
        Look::choiceChip(button, t);
        // A chosen chip's label is bolder: wide enough for that from the start, so nothing is cut.
        button->ensurePolished();
        QFont bold = button->font();
        bold.setWeight(QFont::DemiBold);
        button->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(button->text()) + 2 * T::Space::xl
                                + 2 * T::Space::md);
        flow->addWidget(button);
        m_chips.append(button);
        return button;
    };
    connect(chip(::tr(QStringLiteral("all_branches")), QStringLiteral("branchChipAll")), &QPushButton::clicked, this,
            [this] {
                m_branchIds.clear();
                refreshChips();
            });
    for (const CategoryAdmin::Branch& branch : m_branches) {
        const int id = branch.id;
        connect(chip(CategoryAdmin::branchLabel(branch), QStringLiteral("branchChip%1").arg(id)), &QPushButton::clicked,
                this, [this, id] {
                    // removeOne() reports false when the id was not in the list, so one tap either
                    // removes or adds. From {2}, a tap on 3 gives {2, 3}; a tap on 2 then leaves
                    // {3}, and a tap on 3 empties the list, which means all branches again.
                    if (!m_branchIds.removeOne(id))
                        m_branchIds.append(id);
                    refreshChips();
                });
    }
    column->addWidget(chips);
    refreshChips();
    return box;
}

// Chip 0 is "all" and chip i + 1 belongs to m_branches[i]. setChecked() does not emit clicked(),
// so the handlers are not run again from here. A stored id without a chip leaves "all" unchecked
// and stays in m_branchIds.
void CategoryDialog::refreshChips()
{
    if (m_chips.isEmpty())
        return;
    m_chips.first()->setChecked(m_branchIds.isEmpty());
    for (qsizetype i = 0; i < m_branches.size(); ++i)
        m_chips[i + 1]->setChecked(m_branchIds.contains(m_branches[i].id));
}

CategoryAdmin::Draft CategoryDialog::draft() const
{
    CategoryAdmin::Draft d;
    d.name = m_name->text();
    d.imageUrl = m_image->imageUrl();
    d.isActive = m_active->isChecked();
    const QVariant parent = m_parent->currentData();
    if (parent.isValid())
        d.parentCategoryId = parent.toInt();
    d.branchIds = m_branchIds;
    return d;
}

QSize CategoryDialog::sizeHint() const
{
    ensurePolished(); // the chips' style sheet decides their size, and this runs before the first show
    // The body's width inside the scroll area, a thin bar's width kept aside.
    const int inner = kWidth - 2 * T::Space::page - T::Space::xl;
    // Top and bottom margins, the two gaps between title row, body and footer, the two touch-high
    // rows, and T::Space::section on top. A row added to the outer layout has to be added here
    // too.
    const int fixed = 2 * T::Space::block + 2 * T::Space::xl + 2 * T::Size::touch + T::Space::section;
    return {kWidth, fixed + DialogScroll::heightAt(m_bodyLayout, inner)};
}

// Centres the hinted size, trimmed to leave T::Space::section on each side. With room to spare, an
// area 1000 wide puts the 520 wide dialog at x = 240. In a very small area the trimmed size can
// reach zero or less, and expandedTo() then keeps the rectangle at 1 by 1 or more.
QRect CategoryDialog::placement(const QSize& area) const
{
    const QSize hint = sizeHint();
    const QSize size(std::min(hint.width(), area.width() - 2 * T::Space::section),
                     std::min(hint.height(), area.height() - 2 * T::Space::section));
    return {QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
            size.expandedTo(QSize(1, 1))};
}

// Both directions clear m_checking and hide the check line, so the message of one save does not
// linger into the next.
void CategoryDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_checking = false;
    m_check->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{m_cancel, m_confirm, m_name, m_parent, m_active, m_image})
        w->setEnabled(!busy);
    for (QPushButton* chip : m_chips)
        chip->setEnabled(!busy);
    // The spinner stands where the label was, so the button keeps its size.
    m_confirm->setText(busy ? QString()
                            : Look::buttonLabel(::tr(m_editing ? QStringLiteral("save") : QStringLiteral("submit"))));
    // The spinner is a child of the button but in no layout, so it is centred by hand on each
    // call: a 20 wide spinner in a 120 wide button lands at x = 50.
    m_spinner->move((m_confirm->width() - m_spinner->width()) / 2, (m_confirm->height() - m_spinner->height()) / 2);
    m_spinner->setVisible(busy);
    m_slow->follow(busy);
}

// Reached through the watcher while save() is still waiting. m_busy stays true, so the confirm
// button and the fields remain disabled and only the ways out open up.
void CategoryDialog::showCheck(const QString& line)
{
    m_checking = true;
    m_cancel->setEnabled(true);
    m_slow->follow(false, 0);
    m_check->setText(line);
    m_check->show();
}

QCoro::Task<bool> CategoryDialog::open(QWidget* anchor, PosState& state, QList<Category> categories,
                                       QList<CategoryAdmin::Branch> branches, std::optional<Category> editing)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return false;
    auto* dialog = new CategoryDialog(state, std::move(categories), std::move(branches), std::move(editing));
    const QVariant result = co_await stack->openModal(dialog, false);
    // A dialog closed without a result gives an invalid QVariant, which counts as not written,
    // just like done(false).
    co_return result.isValid() && result.toBool();
}

// Static and holding a QPointer, because the dialog can be closed and destroyed during the wait;
// `self` is tested again before it is used afterwards. The draft is taken before the wait and is
// the one that gets sent.
QCoro::Task<void> CategoryDialog::save(QPointer<CategoryDialog> self)
{
    if (!self || self->m_busy)
        co_return;
    const CategoryAdmin::Draft draft = self->draft();
    if (draft.name.trimmed().isEmpty()) {
        ToastService::error(::tr(QStringLiteral("category_name_required")));
        co_return;
    }
    const std::optional<int> id = self->m_editing ? std::optional<int>(self->m_editing->id) : std::nullopt;
    // The parent choice can still hold such a parent, since a stored one is added back even when
    // it is not offered. If 2 lies under 1, giving 1 the parent 2 would make the loop 1, 2, 1. A
    // new category has no id yet and cannot be part of one.
    if (id && CategoryAdmin::makesCycle(self->m_categories, *id, draft.parentCategoryId)) {
        ToastService::error(::tr(QStringLiteral("category_parent_cycle")));
        co_return;
    }
    self->setBusy(true);
    PosState& state = self->m_state;
    // Comes from the list the dialog was opened with, so a category added elsewhere since then is
    // not among these ids.
    QList<int> known;
    for (const Category& c : self->m_categories)
        known << c.id;
    // Both callbacks hold the QPointer rather than the dialog, so they may be called after it is
    // gone. The second turns false once the dialog is closed or destroyed.
    CatalogueWriteCheck::Watcher watcher{[self](const QString& line) {
                                             if (self)
                                                 self->showCheck(line);
                                         },
                                         [self] { return self && !self->isDone(); }};
    const CategoryAdmin::SaveOutcome outcome =
        co_await CategoryAdmin::save(state, draft, id, std::move(known), std::move(watcher));
    // The user may have left during the read-back; then there is no form to unlock and no message
    // to show.
    if (!self || self->isDone())
        co_return;
    self->setBusy(false);
    if (!outcome.saved) {
        ToastService::error(outcome.errorText);
        co_return;
    }
    ToastService::success(
        ::tr(id ? QStringLiteral("category_updated_success") : QStringLiteral("category_created_success")));
    self->done(true);
}
