#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class PosState;
class QPushButton;
class QSpacerItem;
class QToolButton;

// The search row above the catalogue: the field that shows the applied search and opens the
// search dialog, the barcode button and, while the store reads scale labels, the scale-label
// button. It only asks; the sale screen owns the search and the dialogs.
class ProductSearchBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductSearchBar)
public:
    explicit ProductSearchBar(PosState& state, QWidget* parent = nullptr);

    // The applied search, trimmed and in lower case; empty for none.
    void setQuery(const QString& loweredQuery);
    QString query() const { return m_query; }
    // The scan buttons show only where their dialogs exist (the scale label's also only while
    // the store enables it).
    void setScanningAvailable(bool available);

signals:
    void searchRequested();
    void clearRequested();
    void scanBarcodeRequested();
    void scanScaleLabelRequested();

private:
    class Field;
    void applySettings();
    void applyTheme();
    void applyTexts();

    PosState& m_state;
    QString m_query;
    bool m_dark = false;
    bool m_scanning = true;
    QString m_language;
    Field* m_field = nullptr;
    QToolButton* m_clear = nullptr;
    QPushButton* m_barcode = nullptr;
    QPushButton* m_scale = nullptr;
    QSpacerItem* m_scaleGap = nullptr;
    QSpacerItem* m_barcodeGap = nullptr;
};
