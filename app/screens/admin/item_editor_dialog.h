#pragma once

#include "models/category.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "ui/layer_stack.h"

#include <QList>
#include <functional>
#include <optional>
#include <qcorotask.h>

class PosState;

// What the item screen lends the editor: its lists as loaded, its busy flag and its reload.
struct ItemEditorContext {
    QList<Product> products;
    QList<Category> categories;
    QList<ProductModifierGroup> sharedGroups;
    std::function<void(bool)> setBusy;             // the item screen's loading flag
    std::function<QCoro::Task<void>()> reloadList; // the item screen's reload of its lists
};

// The item editor: a new item (no product) or an existing one, with its variants, modifier
// groups and recipe; nothing is sent before Save.
class ItemEditorDialog : public ModalDialog {
    Q_OBJECT
public:
    ItemEditorDialog(PosState& state, ItemEditorContext context, QWidget* parent = nullptr);

    // Fetches what editing needs, then shows the dialog over `anchor` and returns; the save does
    // its own notices and reloads.
    static QCoro::Task<void> showItemDialog(QWidget* anchor, PosState& state, ItemEditorContext context,
                                            std::optional<Product> product = std::nullopt);

private:
    PosState& m_state;
    ItemEditorContext m_context;
};
