/*
 * Draws the recipe part of the item editor from ItemEditorState: a heading, one row per ingredient
 * line, an entry box and the total cost. The constructor builds it all in one pass, and no label
 * is updated afterwards. Controls write into the shared state; adding or removing an ingredient
 * then calls the rerender callback, which is how the changed recipe reaches the screen. Picks and
 * the typed quantity are only stored, so the field in use is not disturbed. The state is held by
 * reference and must outlive this widget.
 */
#include "screens/admin/recipe_editor.h"

#include "l10n/app_localizations.h"
#include "screens/admin/item_editor_form.h"
#include "shell/toast_service.h"
#include "state/catalogue/item_editor_state.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using T = AppTheme;
namespace F = ItemEditorForm;

namespace {
// The recipe is costed in dollars whatever the store's currency.
QString dollars(double amount) { return QLatin1Char('$') + QString::number(amount, 'f', 2); }

QLabel* tag(const QString& text, const AppTheme& theme, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    Look::chipLabel(label, theme, &AppTheme::accent, &AppTheme::brandSoft, T::Type::small, T::Weight::semiBold,
                    T::Radius::small, T::Space::xxs, T::Space::md);
    return label;
}
} // namespace

RecipeEditor::RecipeEditor(ItemEditorState& work, const AppTheme& theme, std::function<void()> rerender,
                           QWidget* parent)
    : QWidget(parent), m_work(work), m_rerender(std::move(rerender))
{
    setObjectName(QStringLiteral("recipeEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(T::Space::md);
    layout->addWidget(F::divider(theme, this));
    auto* head = new QHBoxLayout;
    head->setSpacing(T::Space::md);
    head->addWidget(textLabel(::tr(QStringLiteral("recipe_ingredients")), T::Type::body, theme, &AppTheme::title,
                              T::Weight::bold, this));
    // With variants, each row and the entry box also name a size, so the heading says what those
    // chips mean.
    if (work.hasVariants())
        head->addWidget(tag(::tr(QStringLiteral("applies_to_variant")), theme, this), 0, Qt::AlignVCenter);
    head->addStretch(1);
    layout->addLayout(head);

    // The entry box below is added even when the recipe is empty, so the first ingredient goes in
    // the same way as later ones.
    if (work.recipe.isEmpty())
        layout->addWidget(F::emptyText(::tr(QStringLiteral("no_ingredients")), theme, this));
    for (int i = 0; i < work.recipe.size(); ++i)
        layout->addWidget(row(i, theme));
    layout->addWidget(entryBox(theme));

    auto* total = new QHBoxLayout;
    total->addWidget(
        textLabel(::tr(QStringLiteral("total_cost")), T::Type::body, theme, &AppTheme::title, T::Weight::bold, this),
        1);
    // The total comes from the state and is not added up from the row texts, since each of those
    // is already rounded to two decimals.
    total->addWidget(textLabel(dollars(work.calculateBOMTotalCost()), T::Type::lead, theme, &AppTheme::accent,
                               T::Weight::bold, this, QStringLiteral("recipeTotal")));
    layout->addLayout(total);
}

// Builds one recipe line as name and SKU, size, quantity, cost and remove button. The index is
// both the place in m_work.recipe and the suffix of the object names.
QWidget* RecipeEditor::row(int index, const AppTheme& theme)
{
    // This reference into the recipe is used only while the row is built. The remove handler keeps
    // the index instead, because changing the list could leave a reference dangling.
    const BillOfMaterialItem& line = m_work.recipe.at(index);
    const Product ingredient = m_work.ingredientOf(line);
    QFrame* box = F::box(QStringLiteral("recipeRow%1").arg(index), &AppTheme::surface, theme, T::Radius::small, this);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(T::Space::xl, T::Space::xs, T::Space::xs, T::Space::xs);
    layout->setSpacing(T::Space::md);
    auto* who = new QVBoxLayout;
    who->setSpacing(0);
    QLabel* title = textLabel(ingredient.name, T::Type::body, theme, &AppTheme::title, T::Weight::semiBold, box,
                              QStringLiteral("recipeRowName%1").arg(index));
    title->setWordWrap(true);
    who->addWidget(title);
    if (!ingredient.sku.isEmpty())
        who->addWidget(textLabel(QStringLiteral("SKU: ") + ingredient.sku, T::Type::small, theme,
                                 &AppTheme::textSecondary, T::Weight::regular, box));
    layout->addLayout(who, 1);
    if (m_work.hasVariants()) {
        // An empty size name means the line is not tied to one variant, so it is shown as applying
        // to all.
        const QString size = m_work.recipeRowVariantName(line);
        layout->addWidget(tag(size.isEmpty() ? ::tr(QStringLiteral("all_variants")) : size, theme, box), 0,
                          Qt::AlignVCenter);
    }
    layout->addWidget(
        textLabel(ItemEditorState::decimalText(line.quantity) + QLatin1Char(' ') + ingredient.trackingUnit,
                  T::Type::body, theme, &AppTheme::textSecondary, T::Weight::medium, box));
    // Unit cost times quantity: 1.2 per unit and a quantity of 2.5 show as $3.00.
    layout->addWidget(textLabel(dollars(ItemEditorState::unitCost(ingredient) * line.quantity), T::Type::body, theme,
                                &AppTheme::title, T::Weight::bold, box, QStringLiteral("recipeRowCost%1").arg(index)));
    QToolButton* remove = F::removeButton(QStringLiteral("recipeRemove%1").arg(index), theme, box);
    // The index is fixed when the row is built, so a rerender has to follow each removal. With
    // rows 0, 1 and 2, removing row 1 turns the old row 2 into row 1, and its button would still
    // ask for 2.
    connect(remove, &QToolButton::clicked, this, [this, index] {
        m_work.removeRecipeRow(index);
        m_rerender();
    });
    layout->addWidget(remove);
    return box;
}

// Builds the controls for one new ingredient. Their starting values are read from the state, so
// picks it still holds show again after a rerender.
QWidget* RecipeEditor::entryBox(const AppTheme& theme)
{
    QFrame* box = F::box(QStringLiteral("recipeEntry"), theme.brandSoft, theme, T::Radius::small, this);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(T::Space::xl, T::Space::xl, T::Space::xl, T::Space::xl);
    layout->setSpacing(T::Space::md);

    ChoiceBox* ingredient = F::choice(QStringLiteral("recipeIngredient"), theme, box);
    // The first entry carries an invalid QVariant, which the handler below reads as no choice.
    ingredient->addItem(::tr(QStringLiteral("select_ingredient")), QVariant());
    for (const Product& p : m_work.ingredientCandidates())
        ingredient->addItem(p.name, p.id);
    // findData() gives -1 when the chosen ingredient is not among the candidates; the max() below
    // turns that into 0, the placeholder.
    const int chosen = m_work.chosenIngredient ? ingredient->findData(*m_work.chosenIngredient) : 0;
    ingredient->setCurrentIndex(std::max(chosen, 0));
    // activated fires only for a choice made by the user, so setting the index above does not
    // write to the state.
    connect(ingredient, &ChoiceBox::activated, this, [this, ingredient](int index) {
        const QVariant id = ingredient->itemData(index);
        m_work.chosenIngredient = id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt;
    });
    layout->addWidget(F::labelled(::tr(QStringLiteral("select_ingredient")), ingredient, theme, box), 3);

    if (m_work.hasVariants()) {
        ChoiceBox* size = F::choice(QStringLiteral("recipeVariant"), theme, box);
        size->addItem(::tr(QStringLiteral("all_variants")), QVariant());
        for (const ProductSize& v : m_work.variants)
            size->addItem(v.name, v.id);
        // Same fallback as for the ingredient, with text ids: no stored size, or one not in the
        // list, selects "all variants" at index 0.
        const int at = m_work.chosenRecipeVariant ? size->findData(*m_work.chosenRecipeVariant) : 0;
        size->setCurrentIndex(std::max(at, 0));
        connect(size, &ChoiceBox::activated, this, [this, size](int index) {
            const QVariant id = size->itemData(index);
            m_work.chosenRecipeVariant = id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt;
        });
        layout->addWidget(F::labelled(::tr(QStringLiteral("applies_to_variant")), size, theme, box), 2);
    }

    // The text goes to the state as typed, and the state does the parsing.
    QLineEdit* quantity = F::entry(
        ItemEditorState::decimalText(m_work.recipeQuantity), {}, QStringLiteral("recipeQuantity"), theme, box,
        [this](const QString& t) { m_work.setRecipeQuantityText(t); }, true);
    quantity->setFixedWidth(80);
    layout->addWidget(F::labelled(::tr(QStringLiteral("qty")), quantity, theme, box), 0);

    QPushButton* add = F::addButton(::tr(QStringLiteral("add_ingredient")), QStringLiteral("recipeAdd"), theme, box);
    // addIngredient() returns a message when it refuses. The section is then not redrawn, so the
    // entries stay for the user to correct.
    connect(add, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> refusal = m_work.addIngredient()) {
            ToastService::error(*refusal);
            return;
        }
        m_rerender();
    });
    layout->addWidget(add, 0, Qt::AlignBottom);
    return box;
}
