#pragma once

#include "screens/devices/scan_reader_dialog.h"

class QLabel;

// Reads the 12-character labels a weighing scale prints: the item code and the weight.
class ScaleLabelScanDialog : public ScanReaderDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScaleLabelScanDialog)
public:
    explicit ScaleLabelScanDialog(PosState& state, QWidget* parent = nullptr);
    // The red line after a refused label; empty otherwise.
    QString errorText() const;

signals:
    void labelRead(const QString& itemCode, double weightKg);

protected:
    void read(const QString& text) override;

private:
    QFrame* m_accepted = nullptr;
    QLabel* m_code = nullptr;
    QLabel* m_weight = nullptr;
    QLabel* m_error = nullptr;
};
