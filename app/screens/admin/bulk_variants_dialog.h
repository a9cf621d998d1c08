#pragma once

#include "ui/layer_stack.h"

#include <QStringList>
#include <qcorotask.h>

class QPlainTextEdit;

// Many sizes at once: names separated by commas or line breaks.
class BulkVariantsDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BulkVariantsDialog)
public:
    explicit BulkVariantsDialog(bool dark, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // The names entered (none when cancelled or blank); a tap outside is Cancel.
    static QCoro::Task<QStringList> ask(QWidget* anchor, bool dark);

private:
    QPlainTextEdit* m_text;
};
