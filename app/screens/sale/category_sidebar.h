#pragma once

#include <QList>
#include <QWidget>

class CategoryEntry;
class PosState;
class QScrollArea;
class QVBoxLayout;

// The wide layout's category chooser: a scrolling column, "All" first, then the store's
// categories in its order. A tap chooses the category in the store. It follows the catalogue and
// the settings (theme, language), never the cart.
class CategorySidebar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategorySidebar)
public:
    explicit CategorySidebar(PosState& state, QWidget* parent = nullptr);

    QList<CategoryEntry*> entries() const { return m_entries; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void applySettings();
    void showSelection();
    void onPicture(const QString& address);

    PosState& m_state;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QList<CategoryEntry*> m_entries;
    QList<QStringList> m_shown; // id, name and picture of each category the entries were made for
};
