#pragma once

#include "ui/kit/app_icons.h"
#include "ui/layer_stack.h"

#include <QString>

// A question with a red answer: an icon, a title, a sentence, `cancel` (ends with false) and the
// red confirming button (true). Its parts are named after `name`: `<name>Cancel`, `<name>Confirm`.
// From the keyboard: Enter confirms (Cancel, when it has the focus), Esc cancels.
class ConfirmDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfirmDialog)
public:
    struct Texts {
        AppIcons::Kind icon = AppIcons::Kind::power;
        QString title;
        QString text;
        QString confirm;
        QString name;
    };
    ConfirmDialog(bool dark, const Texts& texts, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {420, QFrame::sizeHint().height()}; }

    // Asks over `anchor`'s window; a tap outside is Cancel.
    static QCoro::Task<bool> ask(QWidget* anchor, bool dark, Texts texts);

protected:
    bool acceptByKey() override;
    bool rejectByKey() override;
};
