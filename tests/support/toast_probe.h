#pragma once

#include "shell/toast_service.h"

#include <QStringList>

// The notices on screen now, leaving ones left out.
inline QStringList toastTexts()
{
    QStringList texts;
    for (const Toast& toast : ToastService::instance()->activeToasts())
        if (!toast.leaving)
            texts << toast.message;
    return texts;
}

inline void clearToasts()
{
    for (const Toast& toast : ToastService::instance()->activeToasts())
        ToastService::instance()->dismiss(toast.id);
}
