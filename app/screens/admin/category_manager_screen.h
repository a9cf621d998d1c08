#pragma once

#include "state/category_admin.h"
#include "ui/layer_stack.h"

#include <QList>
#include <QPointer>
#include <optional>
#include <qcorotask.h>

class AdminTopBar;
class PosState;
class QScrollArea;

// The tenant's categories, every one of them, with a branch filter: add, edit and delete on the
// back office, after which the sale screen's catalogue and this list are reloaded. Opened from the
// sale screen's drawer as a full-window layer.
class ManageCategoryScreen : public ModalDialog {
    Q_OBJECT
public:
    explicit ManageCategoryScreen(PosState& state, QWidget* parent = nullptr);
    QRect placement(const QSize& area) const override { return {QPoint(), area}; }

    // The drawer's row; it asks for the item right, else a supervisor, before opening.
    static void registerDrawerEntry();
    static QCoro::Task<void> open(QWidget* anchor, PosState& state);

    const QList<Category>& categories() const { return m_categories; }
    const QList<CategoryAdmin::Branch>& branches() const { return m_branches; }
    std::optional<int> branchFilter() const { return m_branchFilter; }
    bool isLoading() const { return m_loading; }
    // What the list shows under the branch filter.
    QList<Category> displayCategories() const;
    // The filter list's entries as shown: "All Branches (n)", then one per branch with its count.
    static QStringList filterEntries(const QList<Category>& categories, const QList<CategoryAdmin::Branch>& branches);

signals:
    // A load ended (whether or not it succeeded).
    void loaded();

private:
    void rebuild();
    void restyle();
    QWidget* buildFilterBar(QWidget* parent);
    QWidget* buildCard(const Category& category, QWidget* parent);
    void setLoading(bool loading);

    static QCoro::Task<void> loadData(QPointer<ManageCategoryScreen> self);
    static QCoro::Task<void> showCategoryDialog(QPointer<ManageCategoryScreen> self, std::optional<Category> category);
    static QCoro::Task<void> confirmDelete(QPointer<ManageCategoryScreen> self, Category category);
    // After a write: the sale screen's catalogue, then this list.
    static QCoro::Task<void> reloadAfterWrite(QPointer<ManageCategoryScreen> self);

    PosState& m_state;
    QList<Category> m_categories;
    QList<CategoryAdmin::Branch> m_branches;
    std::optional<int> m_branchFilter;
    bool m_loading = false;

    QString m_drawnLanguage;
    int m_drawnDark = -1;
    AdminTopBar* m_bar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_body;
};
