#pragma once

#include "models/cart_item_modifier.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "models/product_size.h"
#include "state/active_order/customization_choice.h"
#include "ui/layer_stack.h"

#include <QList>
#include <optional>
#include <qcorotask.h>

class PosState;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// What the cashier chose before adding: the size (none when the product has no sizes) and the
// modifiers for the cart line.
struct CustomizationResult {
    std::optional<ProductSize> size;
    QList<CartItemModifier> modifiers;
};

// Chooses a product's size and modifier options before it goes into the cart. The add button
// shows the price of what is chosen and is never disabled: a Required group without options
// blocks nothing. From the keyboard: Enter adds, Esc cancels.
class CustomizationDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomizationDialog)
public:
    CustomizationDialog(PosState& state, const Product& product, const QList<ProductSize>& sizes,
                        const QList<ProductModifierGroup>& groups, QWidget* parent = nullptr);
    // Sized from the window it opens over: wide on a landscape screen, nearly full on a
    // portrait one, never taller than the window.
    QSize sizeHint() const override;

    const CustomizationChoice& choice() const { return m_choice; }
    CustomizationResult result() const;

    // Opens the dialog over `anchor`'s window: the choice when Add was pressed, nothing when it
    // was closed, cancelled or tapped outside.
    static QCoro::Task<std::optional<CustomizationResult>> ask(QWidget* anchor, PosState& state, const Product& product,
                                                               const QList<ProductSize>& sizes,
                                                               const QList<ProductModifierGroup>& groups);

protected:
    bool acceptByKey() override;
    bool rejectByKey() override;

private:
    class OptionRow;
    QWidget* buildSizes(QWidget* parent);
    QWidget* buildGroup(int groupIndex, QWidget* parent);
    void refresh();
    QSize windowSize() const;

    PosState& m_state;
    Product m_product;
    CustomizationChoice m_choice;
    QList<QPushButton*> m_chips;
    QList<QList<OptionRow*>> m_rows; // per group, per option
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_add = nullptr;
};
