#pragma once

#include "shell/toast_service.h"

#include <QStringList>

// The notices on screen now, oldest first, without those on their way out.
inline QStringList toastTexts()
{
    QStringList texts;
    for (const Toast& toast : ToastService::instance()->activeToasts())
        if (!toast.leaving)
            texts << toast.message;
    return texts;
}

// Takes every notice away, so that a test sees only its own.
inline void clearToasts()
{
    for (const Toast& toast : ToastService::instance()->activeToasts())
        ToastService::instance()->dismiss(toast.id);
}
