#pragma once

#include "screens/devices/scan_reader_dialog.h"

class QLabel;
class QToolButton;

// Reads item barcodes, one or many in a row, from a keyboard-wedge scanner or typed by hand.
class ItemBarcodeReaderDialog : public ScanReaderDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemBarcodeReaderDialog)
public:
    explicit ItemBarcodeReaderDialog(PosState& state, QWidget* parent = nullptr);
    // The camera button shows only where the opener has a camera to offer.
    void setCameraAvailable(bool available);
    // The last accepted code; empty before the first.
    QString shownCode() const { return m_shown; }

signals:
    void barcodeRead(const QString& code);
    void cameraRequested();

protected:
    void read(const QString& text) override;

private:
    QString m_shown;
    QLabel* m_result = nullptr;
    QToolButton* m_camera = nullptr;
};
