#pragma once

#include "models/category.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

class PosState;
class BusySpinner;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
struct AppTheme;

// The item administration: every catalogue item of the back office, searchable, with edit and
// delete, and the shared modifier groups with their dialog. Its lists are read from the back
// office when it opens and after each change, never edited in place; each change also has the
// sale screen's menu refreshed. Opened from the sale screen's drawer as a full-window layer.
class ManageItemScreen : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManageItemScreen)
public:
    explicit ManageItemScreen(PosState& state, QWidget* parent = nullptr);

    QRect placement(const QSize& area) const override { return {QPoint(), area}; }

    // The drawer's row; it asks for the item right, else a supervisor, before opening.
    static void registerDrawerEntry();
    static QCoro::Task<void> open(QWidget* anchor, PosState& state);

    // Reads the four lists again; a failure keeps what was shown and says so.
    static QCoro::Task<void> load(QPointer<ManageItemScreen> self);

    const QList<Product>& products() const { return m_products; }
    const QList<Category>& categories() const { return m_categories; }
    const QList<ProductModifierGroup>& sharedGroups() const { return m_groups; }
    bool isBusy() const { return m_loading; }
    int currentTab() const { return m_tab; }
    // The items the list shows now, in their order.
    QList<int> listedItemIds() const;

protected:
    bool rejectByKey() override; // Esc goes back, as the back button does

private:
    QWidget* buildHeader();
    QWidget* buildItemsPage();
    QWidget* buildGroupsPage();
    void applyTheme();
    void redraw();          // language or theme changed: everything drawn again
    void rebuildItemRows(); // the lists changed
    void rebuildGroupRows();
    void applySearch();
    void showState(); // spinner, empty text or list, by the busy flag and the lists
    void selectTab(int tab);
    void setLoading(bool loading);
    bool isShown() const { return !isDone(); }

    QWidget* buildItemRow(const Product& product, QWidget* parent, const AppTheme& theme);
    QWidget* buildGroupRow(int index, const ProductModifierGroup& group, QWidget* parent, const AppTheme& theme);
    QString categoryName(int categoryId) const;

    static QCoro::Task<void> openItemEditor(QPointer<ManageItemScreen> self, std::optional<Product> product);
    static QCoro::Task<void> confirmDeleteItem(QPointer<ManageItemScreen> self, Product product);
    static QCoro::Task<void> showGroupDialog(QPointer<ManageItemScreen> self,
                                             std::optional<ProductModifierGroup> group);
    static QCoro::Task<void> confirmDeleteGroup(QPointer<ManageItemScreen> self, ProductModifierGroup group);
    // Asks whether `name` may go; true when the screen is still there and the answer was yes.
    static QCoro::Task<bool> confirmDelete(QPointer<ManageItemScreen> self, QString titleKey, QString name,
                                           QString dialogName);
    // Runs a change with the lists busy and tells its outcome while the screen is shown; true
    // when it went through. A failure clears the busy flag; a success leaves it to the reload.
    static QCoro::Task<bool> runChange(QPointer<ManageItemScreen> self, std::function<QCoro::Task<void>()> change,
                                       QString success, QString failurePrefix);
    // After a change went through: the sale screen's menu first, then this screen's lists.
    static QCoro::Task<void> afterChange(QPointer<ManageItemScreen> self, PosState& state);

    PosState& m_state;
    QList<Product> m_products;
    QList<Category> m_categories;
    QList<ProductModifierGroup> m_groups;
    QSet<int> m_productIdsWithSizes;
    bool m_loading = false;
    SlowWaitLine::Since m_loadingSince; // a redraw during a load counts its lines from here
    QString m_searchQuery;
    int m_tab = 0;

    QString m_drawnLanguage;
    int m_drawnDark = -1;
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_add = nullptr;
    QAbstractButton* m_tabButtons[2] = {nullptr, nullptr};
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_itemsState = nullptr; // spinner, empty text, list
    QStackedWidget* m_groupsState = nullptr;
    SlowWaitLine* m_slowLines[2] = {nullptr, nullptr}; // under the items' and the groups' spinners
    QScrollArea* m_itemsScroll = nullptr;
    QScrollArea* m_groupsScroll = nullptr;
    QList<QPair<Product, QWidget*>> m_itemRows;
    QList<QWidget*> m_themed; // widgets redrawn as a whole on a theme change
};
