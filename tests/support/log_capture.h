#pragma once

#include "shell/log_categories.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Everything logged while it lives (any category, any level, any thread), one line each as
// "category: message", for a test to search; nothing is printed meanwhile. One at a time.
class LogCapture {
public:
    LogCapture()
    {
        // The terminal's own handler first, so that it does not put itself above this one later.
        LogCategories::installHandler();
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::take);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QString text() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines.join(QLatin1Char('\n'));
    }

private:
    static void take(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (LogCapture* capture = s_current) {
            QMutexLocker lock(&capture->m_mutex);
            capture->m_lines << QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ")
                    + message;
        }
    }

    inline static LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
