#include "host_window.h"

#include "app_entry_abi.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <vector>

HostWindow::HostWindow(QByteArrayList arguments, QString initialRoute, Messenger* messenger)
    : m_arguments(std::move(arguments)), m_initialRoute(std::move(initialRoute)), m_messenger(messenger)
{
    setWindowTitle(QStringLiteral("KIRRALO"));
    setWindowFlag(Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("hostWindow"));
}

bool HostWindow::createWindow(const QString& dataDir)
{
    // The origin and size asked for by callers do not matter: the window always covers the
    // primary screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());

    m_library.setFileName(dataDir + QStringLiteral("/app"));
    if (!m_library.load()) {
        m_error = m_library.errorString();
        return false;
    }
    auto entry = reinterpret_cast<KirraloAppEntry>(m_library.resolve(KIRRALO_APP_ENTRY_SYMBOL));
    if (!entry) {
        m_error = QStringLiteral("entry point not found in %1").arg(m_library.fileName());
        return false;
    }

    std::vector<const char*> argv;
    argv.reserve(m_arguments.size());
    for (const QByteArray& a : m_arguments)
        argv.push_back(a.constData());
    const QByteArray route = m_initialRoute.toUtf8();
    const KirraloAppStart start{static_cast<int>(argv.size()), argv.data(), route.constData(), m_messenger};

    QWidget* view = entry(&start);
    if (!view) {
        m_error = QStringLiteral("the app library made no view");
        return false;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    view->setFocus();
    return true;
}
