#include "screens/signin/waiting_dialog.h"

#include "screens/signin/signin_widgets.h"
#include "shell/app_theme.h"
#include "ui/app_style.h"

#include <QVBoxLayout>

WaitingDialog::WaitingDialog(bool dark, QWidget* parent) : ModalDialog(parent)
{
    setObjectName(QStringLiteral("waitingDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("WaitingDialog { background: %1; border-radius: 20px; }")
                      .arg(AppStyle::rgba(AppTheme::forMode(dark).card)));
    auto* layout = new QVBoxLayout(this);
    m_spinner = new BusySpinner(44, AppColors::brand(), this);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
}
