#pragma once

#include "screens/common/admin_page.h"
#include "state/catalogue/category_admin.h"
#include "ui/kit/slow_wait_line.h"

#include <QList>
#include <QPointer>
#include <optional>
#include <qcorotask.h>

class PosState;
class QVBoxLayout;
struct AppTheme;

// The tenant's categories, every one of them, with a branch filter: add, edit and delete on the
// back office, after which the sale screen's catalogue and this list are reloaded. Opened from the
// sale screen's drawer as a full-window layer.
class ManageCategoryScreen : public AdminPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManageCategoryScreen)
public:
    explicit ManageCategoryScreen(PosState& state, QWidget* parent = nullptr);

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
    void fillBody(QVBoxLayout* column, QWidget* holder, const AppTheme& theme) override;
    QWidget* buildFilterBar(QWidget* parent);
    QWidget* buildCard(const Category& category, QWidget* parent);
    void setLoading(bool loading);

    static QCoro::Task<void> loadData(QPointer<ManageCategoryScreen> self);
    static QCoro::Task<void> showCategoryDialog(QPointer<ManageCategoryScreen> self, std::optional<Category> category);
    static QCoro::Task<void> confirmDelete(QPointer<ManageCategoryScreen> self, Category category);
    // After a write: the sale screen's catalogue, then this list.
    static QCoro::Task<void> reloadAfterWrite(QPointer<ManageCategoryScreen> self);

    QList<Category> m_categories;
    QList<CategoryAdmin::Branch> m_branches;
    std::optional<int> m_branchFilter;
    bool m_loading = false;
    SlowWaitLine::Since m_loadingSince; // the body is drawn anew during a load: its line counts from here
};
