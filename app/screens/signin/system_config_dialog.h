#pragma once

#include "ui/layer_stack.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The hidden configuration dialog: edits the back-office address. "Save & Reload" ends it with
// the typed address (its opener normalises and saves it); Cancel ends it without a result. An
// address that is empty after normalising is refused here, so the terminal never runs with an
// address that cannot be parsed.
class SystemConfigDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemConfigDialog)
public:
    SystemConfigDialog(const QString& currentAddress, bool dark, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {500, QFrame::sizeHint().height()}; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void save();

    QLineEdit* m_address;
    bool m_edited = false; // the address was typed into since the dialog opened
    QLabel* m_error;
};
