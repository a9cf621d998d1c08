/*
 * Builds the top-level window in two stages. The constructor only keeps the start values and sets
 * up the frame; createWindow then places the window, loads the app library, calls its entry point
 * and fills the window with the view it returns. A failed step after placement leaves its reason
 * in m_error and returns false, so the caller can report it through lastError.
 */
#include "host_window.h"

#include "app_entry_abi.h"

#include <QGuiApplication>
#include <QRegularExpression>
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
    // primary screen, unless KIRRALO_WINDOW_GEOMETRY ("WIDTHxHEIGHT+X+Y") places it, as the demo
    // does to show the till and its customer display side by side on one screen.
    static const QRegularExpression placement(QStringLiteral("^(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)$"));
    const QRegularExpressionMatch placed = placement.match(qEnvironmentVariable("KIRRALO_WINDOW_GEOMETRY").trimmed());
    // Position comes before size here, so "800x600+1920+0" becomes setGeometry(1920, 0, 800, 600).
    // Unset or malformed text does not match and falls through to the primary screen.
    if (placed.hasMatch())
        setGeometry(placed.captured(3).toInt(), placed.captured(4).toInt(), placed.captured(1).toInt(),
                    placed.captured(2).toInt());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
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

    // The pointers borrow from m_arguments and no null entry closes the array, so the app must go
    // by the count. argv, start and route end with this call.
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
    // Adding the view to this window's layout makes the window its parent, and so its owner.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    view->setFocus();
    return true;
}
