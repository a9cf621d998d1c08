#pragma once

#include "models/category.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "state/catalogue/item_editor_state.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class BusySpinner;
class ImageChoice;
class QLabel;
class PosState;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SlowWaitLine;
struct AppTheme;

// What the item screen lends the editor: its lists as loaded, its busy flag and its reload.
struct ItemEditorContext {
    QList<Product> products;
    QList<Category> categories;
    QList<ProductModifierGroup> sharedGroups;
    std::function<void(bool)> setBusy;             // the item screen's loading flag
    std::function<QCoro::Task<void>()> reloadList; // the item screen's reload of its lists
};

// The item editor: a new item (no product) or an existing one, with its variants, modifier
// groups and recipe; nothing is sent before Save. Save keeps the dialog open and busy until every
// call succeeded, so what was typed survives a failure. An item whose own answer was lost is read
// back before Save is offered again; while that is open the dialog says so and may be left, but
// not saved a second time.
class ItemEditorDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemEditorDialog)
public:
    // A new item.
    ItemEditorDialog(PosState& state, ItemEditorContext context, QWidget* parent = nullptr);
    // The item `work` holds (opened with ItemEditorState::open).
    ItemEditorDialog(PosState& state, ItemEditorContext context, ItemEditorState work, QWidget* parent = nullptr);

    // Fetches what editing needs, then shows the dialog over `anchor` and returns; the save does
    // its own notices and reloads.
    static QCoro::Task<void> showItemDialog(QWidget* anchor, PosState& state, ItemEditorContext context,
                                            std::optional<Product> product = std::nullopt);

    ItemEditorState& work() { return m_work; }
    // The screen the editor was opened from: notices and its reload only while it is there.
    void setHost(QWidget* host);
    bool isBusy() const { return m_busy; }
    // A save's outcome is being read back: Save stays off, Cancel leaves.
    bool isChecking() const { return m_checking; }
    // What the save button does; completes when the save ended either way.
    QCoro::Task<void> save();

    QSize sizeHint() const override;
    QRect placement(const QSize& area) const override;

private:
    void build();
    void buildMainSection(QVBoxLayout* into);
    void buildIdentityFields(QVBoxLayout* main, const AppTheme& t);
    void buildPlacementFields(QVBoxLayout* main, const AppTheme& t);
    void buildPriceFields(QVBoxLayout* main, const AppTheme& t);
    void buildVariantsNotice(QVBoxLayout* main, const AppTheme& t);
    void buildCostAndActive(QVBoxLayout* main, const AppTheme& t);
    void buildImageAndDescription(QVBoxLayout* main, const AppTheme& t);
    void buildInventorySection(QVBoxLayout* into);
    // Lays out again what switches, choices, additions and removals change; typing does not.
    void rerender();
    void refreshMain();
    QWidget* inventoryBody();
    void setBusy(bool busy);
    void showCheck(const QString& line);
    const AppTheme& theme() const;

    PosState& m_state;
    ItemEditorContext m_context;
    // Shared with a save in flight, which must not outlive what it writes to.
    std::shared_ptr<ItemEditorState> m_workOwner;
    ItemEditorState& m_work;
    bool m_busy = false;
    bool m_checking = false;
    bool m_hasHost = false;
    QPointer<QWidget> m_host;

    QWidget* m_content = nullptr;
    QWidget* m_priceRow = nullptr;
    QWidget* m_variantsNotice = nullptr;
    QLineEdit* m_cost = nullptr;
    ImageChoice* m_image = nullptr;
    QVBoxLayout* m_inventoryLayout = nullptr;
    QPointer<QWidget> m_inventoryBody;
    QVBoxLayout* m_variantsLayout = nullptr;
    QPointer<QWidget> m_variantsBody;
    QVBoxLayout* m_modifiersLayout = nullptr;
    QPointer<QWidget> m_modifiersBody;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    BusySpinner* m_spinner = nullptr;
    SlowWaitLine* m_slow = nullptr;
    QLabel* m_check = nullptr;
};
