#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>

class BranchPickerList;

// The branch drop-down of client setup: a field showing the chosen branch; a tap opens the list
// of branches just below it, inside the window (never a separate popup window). Each entry has a
// label and a value (the branch id as text). The field is named "branchPicker", the open list
// "branchPickerList" and its rows "branchOption_<n>" in the order given. From the keyboard, Up and
// Down choose the previous or next branch without opening the list, and Space opens it.
class BranchPicker : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BranchPicker)
public:
    struct Entry {
        QString label;
        QString value;
    };

    explicit BranchPicker(QWidget* parent = nullptr);
    ~BranchPicker() override;

    void setEntries(const QList<Entry>& entries);
    const QList<Entry>& entries() const { return m_entries; }
    // The chosen value; the field shows the first entry holding it.
    void setCurrentValue(const QString& value);
    QString currentValue() const { return m_value; }
    QString currentLabel() const;
    void setDark(bool dark);

    void openList();
    void closeList();
    QWidget* list() const;

    QSize sizeHint() const override;

signals:
    void valueChosen(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<Entry> m_entries;
    QString m_value;
    bool m_dark = false;
    QPointer<BranchPickerList> m_list;
};
