#pragma once

#include <QAbstractButton>

struct AppTheme;

// One entry of the category sidebar: the category's round picture (or an icon) above its name.
// The chosen entry stands on the page colour with a brand bar at its left edge.
class CategoryEntry : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryEntry)
public:
    static constexpr int sidebarWidth = 150;
    static constexpr int pictureSize = 100;
    static constexpr int iconSize = 80;

    // categoryId 0 is "all categories", shown with the apps icon; address is the resolved picture
    // address (empty: the restaurant icon).
    CategoryEntry(int categoryId, const QString& address, QWidget* parent = nullptr);

    int categoryId() const { return m_categoryId; }
    QString address() const { return m_address; }
    void setName(const QString& name);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setTheme(const AppTheme& theme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont nameFont() const;
    int visualHeight() const;
    QRect nameRect(int top) const;

    int m_categoryId;
    QString m_address;
    bool m_selected = false;
    const AppTheme* m_theme = nullptr;
};
