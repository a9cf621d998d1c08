#pragma once

#include "ui/kit/app_icons.h"
#include "ui/layer_stack.h"

#include <QString>

class PosState;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
struct AppTheme;

// What the two scanner dialogs share: while open the dialog waits for codes through the card
// input service (so the sale screen's own reader stands aside), takes codes from it or from its
// entry field, ignores anything in its first 600 ms and while a read is being shown, and after a
// read either closes or, in continuous mode, waits 500 ms and is ready again with an empty field.
class ScanReaderDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanReaderDialog)
public:
    static constexpr int openingMuteMs = 600;
    static constexpr int continuousPauseMs = 500;

    ~ScanReaderDialog() override;
    QSize sizeHint() const override;
    QRect placement(const QSize& area) const override;

    QLineEdit* entry() const { return m_entry; }
    bool isContinuous() const;
    void setContinuous(bool continuous);

protected:
    struct Texts {
        QString title, subtitle, hint, entryHint;
    };
    ScanReaderDialog(PosState& state, AppIcons::Kind icon, const Texts& texts, QWidget* parent);

    const AppTheme& theme() const { return *m_theme; }
    // Where the result lines go, under the hint of the scan panel.
    QVBoxLayout* resultArea() const { return m_resultArea; }
    void setResultHeight(int height);
    // Below the entry row, above the continuous-mode box.
    QVBoxLayout* extraArea() const { return m_extraArea; }
    QToolButton* addEntryButton(AppIcons::Kind icon, const QString& name, const QString& tip);

    // A code from the service or the entry field.
    virtual void read(const QString& text) = 0;
    bool isProcessing() const { return m_processing; }
    qint64 msSinceOpened() const;
    // After an accepted read: close, or stay for the next one.
    void finishRead();

private:
    void buildHeader(QVBoxLayout* layout, AppIcons::Kind icon, const Texts& texts);
    QWidget* buildScanPanel(AppIcons::Kind icon, const QString& hint);
    QLayout* buildEntryRow(const QString& entryHint);
    void buildFooter(QVBoxLayout* layout);
    void release();

    const AppTheme* m_theme;
    qint64 m_openedAt = 0;
    bool m_processing = false;
    bool m_registered = false;
    QWidget* m_body = nullptr;
    QLineEdit* m_entry = nullptr;
    QCheckBox* m_continuous = nullptr;
    QWidget* m_resultHolder = nullptr;
    QVBoxLayout* m_resultArea = nullptr;
    QVBoxLayout* m_extraArea = nullptr;
    QHBoxLayout* m_entryRow = nullptr;
};
