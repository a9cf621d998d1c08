/*
 * Sends messages from the application's own categories to LogService or the console and passes the
 * others to the previously installed handler. Calling a category function installs the handler, so
 * it is in place before that category's first message is written.
 */
#include "shell/log_categories.h"

#include "shell/log_service.h"

#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
constexpr char kPrefix[] = "kirralo.";

// Atomic because messages can arrive on any thread.
std::atomic<QtMessageHandler> g_previous{nullptr};

void addToLog(QtMsgType type, const QString& message)
{
    switch (type) {
    case QtDebugMsg: break;
    case QtInfoMsg: LogService::info(message); break;
    case QtWarningMsg: LogService::warn(message); break;
    case QtCriticalMsg:
    case QtFatalMsg: LogService::error(message); break;
    }
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The length leaves out the terminating zero, so eight characters are compared: "kirralo.hub"
    // matches, "kirralo" alone does not.
    if (!context.category || std::strncmp(context.category, kPrefix, sizeof kPrefix - 1) != 0) {
        if (const QtMessageHandler previous = g_previous.load())
            previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toUtf8().constData());
        return;
    }
    if (type == QtDebugMsg) {
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        return;
    }
    // The in-memory log and its listeners live on the main thread.
    QObject* notifier = LogService::logNotifier();
    // Other threads queue a copy of the message for the notifier's thread, so the entry list is
    // changed there only and the entry appears once that event loop runs.
    if (QThread::currentThread() == notifier->thread())
        addToLog(type, message);
    else
        QMetaObject::invokeMethod(
            notifier, [type, message] { addToLog(type, message); }, Qt::QueuedConnection);
}

const QLoggingCategory& category(const QLoggingCategory& c)
{
    LogCategories::installHandler();
    return c;
}
} // namespace

void LogCategories::installHandler()
{
    // The static initialiser runs once, even when threads race. Installing twice would store this
    // handler as its own predecessor, and a foreign message would then recurse without end.
    static const bool installed = [] {
        g_previous.store(qInstallMessageHandler(handle));
        return true;
    }();
    Q_UNUSED(installed);
}

#define KIRRALO_LOG_CATEGORY(function, name)                                                                           \
    const QLoggingCategory& function()                                                                                 \
    {                                                                                                                  \
        static const QLoggingCategory c(name);                                                                         \
        return category(c);                                                                                            \
    }

KIRRALO_LOG_CATEGORY(lcApi, "kirralo.api")
KIRRALO_LOG_CATEGORY(lcHub, "kirralo.hub")
KIRRALO_LOG_CATEGORY(lcPrint, "kirralo.print")
KIRRALO_LOG_CATEGORY(lcState, "kirralo.state")
KIRRALO_LOG_CATEGORY(lcUi, "kirralo.ui")
KIRRALO_LOG_CATEGORY(lcConnectivity, "kirralo.connectivity")
KIRRALO_LOG_CATEGORY(lcShell, "kirralo.shell")
KIRRALO_LOG_CATEGORY(lcNet, "kirralo.net")
KIRRALO_LOG_CATEGORY(lcInput, "kirralo.input")
