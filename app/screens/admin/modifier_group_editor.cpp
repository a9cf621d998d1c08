/*
 * Builds the modifier part of the item editor: chips that attach or detach shared groups, and
 * below them an editing box for each group that belongs to the item alone. The widgets are a
 * picture of the ItemEditorState at construction time and are not updated in place. Handlers write
 * to that state, and those that change its structure then call the rerender callback; plain typing
 * only writes. Groups and options are addressed by their position in the state's lists.
 */
#include "screens/admin/modifier_group_editor.h"

#include "l10n/app_localizations.h"
#include "models/modifier_group_words.h"
#include "screens/admin/item_editor_form.h"
#include "state/catalogue/item_editor_state.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using T = AppTheme;
namespace F = ItemEditorForm;

ModifierGroupEditor::ModifierGroupEditor(ItemEditorState& work, const AppTheme& theme, std::function<void()> rerender,
                                         QWidget* parent)
    : QWidget(parent), m_work(work), m_rerender(std::move(rerender))
{
    setObjectName(QStringLiteral("modifierGroupEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(T::Space::md);

    // Without loaded groups the editor shows only the notice and offers no controls, so nothing
    // here can alter groups whose current content is unknown.
    if (!work.modifierGroupsLoaded) {
        QLabel* notice = F::emptyText(::tr(QStringLiteral("item_modifiers_not_loaded")), theme, this);
        notice->setObjectName(QStringLiteral("modifiersNotLoaded"));
        Look::chipLabel(notice, theme, &AppTheme::warningText, &AppTheme::warningSoft, T::Type::label,
                        T::Weight::medium, T::Radius::small, T::Space::md, T::Space::lg);
        layout->addWidget(notice);
        return;
    }

    layout->addWidget(textLabel(::tr(QStringLiteral("shared_modifiers")), T::Type::label, theme, &AppTheme::title,
                                T::Weight::bold, this));
    const QList<ProductModifierGroup>& shared = work.lists().sharedGroups;
    if (shared.isEmpty()) {
        layout->addWidget(F::emptyText(::tr(QStringLiteral("no_shared_modifiers")), theme, this));
    } else {
        auto* chips = new QWidget(this);
        auto* flow = new FlowLayout(chips, T::Space::md, T::Space::md);
        for (int i = 0; i < shared.size(); ++i) {
            // A copy, because the click handler captures the group and must not depend on the
            // shared list staying as it is.
            const ProductModifierGroup group = shared.at(i);
            auto* chip = new QPushButton(Look::buttonLabel(group.name), chips);
            chip->setObjectName(QStringLiteral("sharedChip%1").arg(i));
            chip->setCheckable(true);
            // Whether a shared group is attached is judged by its name, and detaching below goes
            // by the name as well; the two must keep using the same key.
            chip->setChecked(work.hasGroupNamed(group.name));
            chip->setCursor(Qt::PointingHandCursor);
            chip->setMinimumHeight(T::Size::touch);
            Look::choiceChip(chip, theme);
            // A chosen chip is set in semi-bold: leave room for that, not only for the plain text.
            QFont bold = chip->font();
            bold.setPixelSize(T::Type::body);
            bold.setWeight(QFont::DemiBold);
            chip->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(group.name) + 2 * T::Space::xxl
                                  + T::Space::section);
            // clicked comes from a user's press and not from the setChecked() above, so building
            // the chips attaches nothing. `on` is already the new state: true on a press of an
            // unchosen chip.
            connect(chip, &QPushButton::clicked, this, [this, group](bool on) {
                if (on)
                    m_work.attachSharedGroup(group);
                else
                    m_work.detachGroupsNamed(group.name);
                m_rerender();
            });
            flow->addWidget(chip);
        }
        layout->addWidget(chips);
    }

    layout->addSpacing(T::Space::xs);
    layout->addWidget(F::divider(theme, this));
    auto* head = new QHBoxLayout;
    head->addWidget(textLabel(::tr(QStringLiteral("item_specific_modifiers")), T::Type::label, theme, &AppTheme::title,
                              T::Weight::bold, this),
                    1);
    QPushButton* add =
        F::addButton(::tr(QStringLiteral("add_item_modifier")), QStringLiteral("modifierAddGroup"), theme, this);
    connect(add, &QPushButton::clicked, this, [this] {
        m_work.addItemGroup();
        m_rerender();
    });
    head->addWidget(add);
    layout->addLayout(head);

    // These are positions in the full modifierGroups list, not a running count. If they are 1 and
    // 3, the boxes are named modifierGroup1 and modifierGroup3, and their handlers pass 1 and 3
    // back to the state.
    const QList<int> own = work.itemSpecificGroupIndexes();
    if (own.isEmpty())
        layout->addWidget(F::emptyText(::tr(QStringLiteral("no_item_modifiers")), theme, this));
    for (int group : own)
        layout->addWidget(groupEditor(group, theme));
}

QWidget* ModifierGroupEditor::groupEditor(int group, const AppTheme& theme)
{
    // The reference serves only while the box is being built. The handlers capture the index
    // instead, since the list can change later; the index in turn holds only as long as the groups
    // keep their positions.
    const ProductModifierGroup& g = m_work.modifierGroups.at(group);
    QFrame* box =
        F::box(QStringLiteral("modifierGroup%1").arg(group), &AppTheme::surface, theme, T::Radius::small, this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(T::Space::xl, T::Space::xl, T::Space::xl, T::Space::xl);
    layout->setSpacing(T::Space::md);

    auto* top = new QHBoxLayout;
    top->setSpacing(T::Space::md);
    // Typing writes to the state without a rerender, so the field being edited is not rebuilt
    // between keystrokes.
    QLineEdit* groupName = F::entry(g.name, {}, QStringLiteral("groupName%1").arg(group), theme, box,
                                    [this, group](const QString& t) { m_work.setGroupName(group, t); });
    top->addWidget(F::labelled(::tr(QStringLiteral("group_name")), groupName, theme, box), 3);
    ChoiceBox* type = F::choice(QStringLiteral("groupType%1").arg(group), theme, box);
    type->addItem(::tr(QStringLiteral("type_optional")), toText(ModifierGroupType::optional));
    type->addItem(::tr(QStringLiteral("type_required")), toText(ModifierGroupType::required));
    type->addItem(::tr(QStringLiteral("type_instructional")), toText(ModifierGroupType::instructional));
    // Selects by stored word, not by row number, so the order of the entries above is free to
    // change. The type goes through shownGroupType() first, while the price column below tests
    // g.type itself.
    type->setCurrentIndex(type->findData(toText(ItemEditorState::shownGroupType(g.type))));
    connect(type, &ChoiceBox::activated, this, [this, group, type](int index) {
        // A word that does not convert to a type leaves the group as it was. The rerender is
        // needed because the type decides whether option rows have a price entry.
        if (const auto chosen = fromText<ModifierGroupType>(type->itemData(index).toString()))
            m_work.setGroupType(group, *chosen);
        m_rerender();
    });
    top->addWidget(F::labelled(::tr(QStringLiteral("modifier_type")), type, theme, box), 2);
    QToolButton* remove = F::removeButton(QStringLiteral("groupRemove%1").arg(group), theme, box);
    connect(remove, &QToolButton::clicked, this, [this, group] {
        m_work.removeGroup(group);
        m_rerender();
    });
    top->addWidget(remove, 0, Qt::AlignBottom);
    layout->addLayout(top);

    layout->addWidget(textLabel(::tr(QStringLiteral("options_choices")), T::Type::label, theme, &AppTheme::title,
                                T::Weight::bold, box));
    if (!g.options.isEmpty()) {
        // One caption row over the option rows rather than a caption on every entry.
        auto* captions = new QHBoxLayout;
        captions->setSpacing(T::Space::md);
        captions->addWidget(F::label(::tr(QStringLiteral("option_name")), theme, box), 3);
        // An instructional group keeps this cell with an empty caption. The stretch factors 3 and
        // 2, and the space after them, mirror the name, price and remove button of optionRow(), so
        // captions stay above their columns.
        captions->addWidget(
            F::label(g.type == ModifierGroupType::instructional ? QString() : ::tr(QStringLiteral("price")), theme,
                     box),
            2);
        captions->addSpacing(T::Size::touch);
        layout->addLayout(captions);
    }
    for (int option = 0; option < g.options.size(); ++option)
        layout->addWidget(optionRow(group, option, theme, box));
    QPushButton* addOption =
        F::addButton(::tr(QStringLiteral("add_option")), QStringLiteral("groupAddOption%1").arg(group), theme, box);
    connect(addOption, &QPushButton::clicked, this, [this, group] {
        m_work.addOption(group);
        m_rerender();
    });
    layout->addWidget(addOption, 0, Qt::AlignLeft);
    return box;
}

QWidget* ModifierGroupEditor::optionRow(int group, int option, const AppTheme& theme, QWidget* parent)
{
    const ProductModifierGroup& g = m_work.modifierGroups.at(group);
    const ProductModifierOption& o = g.options.at(option);
    // Keeps object names unique across groups: option 0 of group 1 gives "1_0", so its name entry
    // is "optionName1_0". The underscore separates group 1, option 11 from group 11, option 1.
    const QString suffix = QStringLiteral("%1_%2").arg(group).arg(option);
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(T::Space::md);
    QLineEdit* name =
        F::entry(o.name, ::tr(QStringLiteral("option_name")), QStringLiteral("optionName") + suffix, theme, row,
                 [this, group, option](const QString& t) { m_work.setOptionName(group, option, t); });
    line->addWidget(name, 3);
    // Only the exact word hides the price; the options of such a group keep their prices.
    if (g.type == ModifierGroupType::instructional) {
        QLabel* free = textLabel(::tr(QStringLiteral("free")), T::Type::body, theme, &AppTheme::statusFree,
                                 T::Weight::semiBold, row, QStringLiteral("optionFree") + suffix);
        free->setMinimumHeight(T::Size::touch);
        line->addWidget(free, 2);
    } else {
        // The entry hands over the typed text as it is, and the state's setOptionPrice() receives
        // it unparsed.
        QLineEdit* price = F::entry(
            ItemEditorState::decimalText(o.price), ::tr(QStringLiteral("price")),
            QStringLiteral("optionPrice") + suffix, theme, row,
            [this, group, option](const QString& t) { m_work.setOptionPrice(group, option, t); }, true);
        line->addWidget(price, 2);
    }
    QToolButton* remove = F::removeButton(QStringLiteral("optionRemove") + suffix, theme, row);
    // The rerender follows the removal because the remaining rows carry option positions in their
    // handlers and names, which have to be assigned afresh.
    connect(remove, &QToolButton::clicked, this, [this, group, option] {
        m_work.removeOption(group, option);
        m_rerender();
    });
    line->addWidget(remove);
    return row;
}
