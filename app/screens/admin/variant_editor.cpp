/*
 * Shows the sizes of an item as rows of name and price, with buttons to add one row or several.
 * The rows are built once, in the constructor, from the shared ItemEditorState, and typing is
 * written straight into it. Adding or removing a row changes the list behind the rows, so those
 * handlers call the owner's rerender callback afterwards instead of patching the layout.
 */
#include "screens/admin/variant_editor.h"

#include "l10n/app_localizations.h"
#include "screens/admin/bulk_variants_dialog.h"
#include "screens/admin/item_editor_form.h"
#include "state/catalogue/item_editor_state.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using T = AppTheme;
namespace F = ItemEditorForm;

// The theme is only used while building and is not kept; the dark flag is kept for the bulk
// dialog. work is held by reference and must outlive the editor.
VariantEditor::VariantEditor(ItemEditorState& work, const AppTheme& theme, bool dark, std::function<void()> rerender,
                             QWidget* parent)
    : QWidget(parent), m_work(work), m_dark(dark), m_rerender(std::move(rerender))
{
    setObjectName(QStringLiteral("variantEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(T::Space::md);
    QLabel* intro = textLabel(::tr(QStringLiteral("variants_desc")), T::Type::label, theme, &AppTheme::textSecondary,
                              T::Weight::regular, this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    if (!work.variantsLoaded) {
        // Sizes that were not read cannot be edited: the save would replace them blindly.
        QLabel* notice = F::emptyText(::tr(QStringLiteral("item_variants_not_loaded")), theme, this);
        notice->setObjectName(QStringLiteral("variantsNotLoaded"));
        Look::chipLabel(notice, theme, &AppTheme::warningText, &AppTheme::warningSoft, T::Type::label,
                        T::Weight::medium, T::Radius::small, T::Space::md, T::Space::lg);
        layout->addWidget(notice);
        // Leaves before the rows and the add buttons are made, so nothing here can change a list
        // that was not read.
        return;
    }

    if (work.variants.isEmpty())
        layout->addWidget(F::emptyText(::tr(QStringLiteral("no_variants")), theme, this));
    for (int i = 0; i < work.variants.size(); ++i) {
        const ProductSize& size = work.variants.at(i);
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("variantRow%1").arg(i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(T::Space::md);
        // Typing stores the name by row index and does not rerender, so the field keeps its focus
        // and cursor.
        QLineEdit* name = F::entry(size.name, {}, QStringLiteral("variantName%1").arg(i), theme, row,
                                   [this, i](const QString& t) { m_work.setVariantName(i, t); });
        line->addWidget(F::labelled(::tr(QStringLiteral("variant_name")), name, theme, row), 3);
        QLineEdit* price = F::entry(
            ItemEditorState::decimalText(size.price), {}, QStringLiteral("variantPrice%1").arg(i), theme, row,
            [this, i](const QString& t) { m_work.setVariantPrice(i, t); }, true);
        line->addWidget(F::labelled(::tr(QStringLiteral("price")), price, theme, row), 2);
        QToolButton* remove = F::removeButton(QStringLiteral("variantRemove%1").arg(i), theme, row);
        // The handlers hold fixed indices, so a removal makes the later ones stale: after row 1 of
        // three is removed, the old row 2 still says 2 while its size is now at 1. The rerender
        // must follow at once.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            m_work.removeVariant(i);
            m_rerender();
        });
        line->addWidget(remove, 0, Qt::AlignBottom);
        layout->addWidget(row);
    }

    auto* actions = new QHBoxLayout;
    actions->setSpacing(T::Space::md);
    QPushButton* single =
        F::addButton(::tr(QStringLiteral("add_single_row")), QStringLiteral("variantAddRow"), theme, this);
    connect(single, &QPushButton::clicked, this, [this] {
        m_work.addVariantRow();
        m_rerender();
    });
    actions->addWidget(single);
    QPushButton* bulk =
        F::addButton(::tr(QStringLiteral("add_bulk_variants")), QStringLiteral("variantAddBulk"), theme, this);
    connect(bulk, &QPushButton::clicked, this, [this] { addBulk(); });
    actions->addWidget(bulk);
    actions->addStretch(1);
    layout->addLayout(actions);
}

// Asks for names and adds them as rows. An empty answer changes nothing and skips the rerender.
QCoro::Task<void> VariantEditor::addBulk()
{
    // The editor may be destroyed while the dialog is open. The state reference and a copy of the
    // callback are taken first, so nothing after the wait reads a member; the copy also stays
    // alive if the rerender replaces this editor.
    QPointer<VariantEditor> self(this);
    ItemEditorState& work = m_work;
    std::function<void()> rerender = m_rerender;
    const QStringList names = co_await BulkVariantsDialog::ask(this, m_dark);
    if (!self || names.isEmpty())
        co_return;
    work.addBulkVariants(names);
    rerender();
}
