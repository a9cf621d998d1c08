#include "screens/admin/item_editor_dialog.h"

#include "state/pos_state.h"

ItemEditorDialog::ItemEditorDialog(PosState& state, ItemEditorContext context, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_context(std::move(context))
{
    setObjectName(QStringLiteral("itemEditorDialog"));
}

QCoro::Task<void> ItemEditorDialog::showItemDialog(QWidget* anchor, PosState& state, ItemEditorContext context,
                                                   std::optional<Product> product)
{
    Q_UNUSED(anchor);
    Q_UNUSED(state);
    Q_UNUSED(context);
    Q_UNUSED(product);
    co_return; // the editor is not built yet
}
