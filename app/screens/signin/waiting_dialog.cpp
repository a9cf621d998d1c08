#include "screens/signin/waiting_dialog.h"

#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/look.h"

#include <QVBoxLayout>

WaitingDialog::WaitingDialog(bool dark, QWidget* parent) : ModalDialog(parent)
{
    setObjectName(QStringLiteral("waitingDialog"));
    setAttribute(Qt::WA_StyledBackground);
    Look::box(this, AppTheme::forMode(dark), &AppTheme::card, &AppTheme::card, 0, AppTheme::Radius::dialog);
    auto* layout = new QVBoxLayout(this);
    m_spinner = new BusySpinner(AppTheme::Size::touch, AppTheme::forMode(dark).accent, this);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
}
