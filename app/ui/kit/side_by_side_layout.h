#pragma once

#include <QLayout>
#include <QList>

// Lays its widgets side by side while the row holds each of them whole (in equal shares where
// those hold them), else one under another across the whole width: two buttons that fit a wide
// panel share its row, and in a narrow one (or with longer words) each keeps its words on a row of
// its own. Its height follows its width.
class SideBySideLayout : public QLayout {
public:
    explicit SideBySideLayout(int spacing, QWidget* parent = nullptr);
    ~SideBySideLayout() override;
    Q_DISABLE_COPY_MOVE(SideBySideLayout)

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // Whether the widgets stand in one row at this width (the layout's, margins included).
    bool fitsSideBySide(int width) const;

private:
    QList<QLayoutItem*> shown() const;
    // Each shown widget's width in one row `width` wide, margins aside.
    QList<int> widthsIn(int width) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
};
