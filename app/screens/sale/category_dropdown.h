#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class PosState;
class QComboBox;

// The narrow layout's category chooser: a full-width drop-down list, "Categories" (all) first,
// then the store's categories. Choosing an entry chooses the category in the store. It follows
// the catalogue and the settings, never the cart.
class CategoryDropdown : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryDropdown)
public:
    explicit CategoryDropdown(PosState& state, QWidget* parent = nullptr);

    QComboBox* comboBox() const { return m_combo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void applySettings();
    void showSelection();

    PosState& m_state;
    QComboBox* m_combo = nullptr;
    QList<QStringList> m_shown; // id and name of each category the entries were made for
    int m_themeShown = -1;
};
