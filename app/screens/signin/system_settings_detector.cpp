#include "screens/signin/system_settings_detector.h"

#include "l10n/app_localizations.h"
#include "screens/signin/config_access_prompt.h"
#include "screens/signin/system_config_dialog.h"
#include "screens/signin/waiting_dialog.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/settings_load/settings_load.h"
#include "state/startup_load/startup_load.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/layer_stack.h"

#include <QApplication>
#include <QEvent>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <chrono>

namespace {
int g_holdMs = SystemSettingsDetector::holdMs;
std::function<qint64()> g_clock;

qint64 nowMs()
{
    if (g_clock)
        return g_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

void SystemSettingsDetector::setHoldDurationForTesting(int ms) { g_holdMs = ms; }

void SystemSettingsDetector::setClockForTesting(std::function<qint64()> clock) { g_clock = std::move(clock); }

SystemSettingsDetector::SystemSettingsDetector(QWidget* child, PosState& state, QWidget* parent)
    : QWidget(parent), m_child(child), m_state(state)
{
    setObjectName(QStringLiteral("systemSettingsDetector"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_holdTimer.setSingleShot(true);
    // A coarse timer may fire 5 % early or late, half a second either way on a 10 s hold.
    m_holdTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_holdTimer, &QTimer::timeout, this, &SystemSettingsDetector::_holdTimerFired);
    // Presses land on whatever widget of the page lies under the pointer; watching them at the
    // application lets the page keep every event untouched.
    qApp->installEventFilter(this);
}

SystemSettingsDetector::~SystemSettingsDetector()
{
    qApp->removeEventFilter(this);
    _cancelTimer();
}

bool SystemSettingsDetector::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (_isMine(widget))
            _startTimer();
        break;
    }
    case QEvent::TouchUpdate:
        // Lifting any finger ends the hold; the last one arrives as TouchEnd.
        if (static_cast<QTouchEvent*>(event)->touchPointStates() & QEventPoint::State::Released)
            _cancelTimer();
        break;
    // A release ends the hold wherever it lands: a press that opened a drop-down list is released
    // on the list, which lies outside this page.
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletRelease: _cancelTimer(); break;
    default: break;
    }
    return false;
}

bool SystemSettingsDetector::_isMine(const QWidget* widget) const
{
    if (!widget)
        return false;
    if (widget == this || isAncestorOf(widget))
        return true;
    // The offline veil lies over this page; the hold must still reach the configuration, which
    // is how a wrong back-office address is mended.
    const LayerStack* stack = LayerStack::of(this);
    return stack && stack->isOnVeil(widget);
}

void SystemSettingsDetector::_startTimer()
{
    if (m_holdSet)
        return;
    m_holdSet = true;
    m_holdStartMs = nowMs();
    m_holdTimer.start(g_holdMs);
}

void SystemSettingsDetector::_holdTimerFired()
{
    if (!m_holdSet)
        return;
    // The hold is the time measured since the press; a timer that fired before it waits the rest.
    const qint64 left = g_holdMs - (nowMs() - m_holdStartMs);
    if (left > 0) {
        m_holdTimer.start(int(left));
        return;
    }
    _showPinDialog();
}

void SystemSettingsDetector::_cancelTimer()
{
    m_holdTimer.stop();
    m_holdSet = false;
}

QCoro::Task<void> SystemSettingsDetector::_showPinDialog()
{
    QPointer<LayerStack> stack = LayerStack::of(this);
    if (!stack)
        co_return;
    QPointer<SystemSettingsDetector> self(this);
    auto* prompt = new ConfigAccessPrompt(TerminalSettings::configAccessCode(), m_state.settings().isDarkMode);
    const QVariant answer = co_await stack->openModal(prompt, true, LayerStack::Placement::aboveVeil);
    if (!self || !answer.toBool())
        co_return;
    co_await _showSettingsDialog();
}

QCoro::Task<void> SystemSettingsDetector::_showSettingsDialog()
{
    QPointer<LayerStack> stack = LayerStack::of(this);
    if (!stack)
        co_return;
    QPointer<SystemSettingsDetector> self(this);
    // The store outlives every page, so it may be used after this detector is gone.
    PosState& state = m_state;
    auto* dialog = new SystemConfigDialog(state.settingsLoad().apiBaseUrl(), state.settings().isDarkMode);
    const QVariant answer = co_await stack->openModal(dialog, false, LayerStack::Placement::aboveVeil);
    if (!answer.isValid() || !stack)
        co_return;
    const QString address = SettingsLoad::normalizeApiAddress(answer.toString());

    QPointer<ModalDialog> waiting = new WaitingDialog(state.settings().isDarkMode);
    // The wait is ended with done() below; its own task only has to run.
    auto waitingTask = stack->openModal(waiting, false, LayerStack::Placement::aboveVeil);
    const TerminalSettings& printer = state.settings();
    const PosState::ActionResult result = co_await state.startupLoad().saveConfigAndReload(
        address, printer.printerAutoPrint, printer.printerBluetoothDevice, printer.printerConnectionType,
        printer.printerIpAddress, printer.printerName, printer.printerPort, printer.printerUsbDevice,
        printer.printerPaperWidth, printer.printerServiceUrl, printer.scannerConnectionType);
    if (waiting)
        waiting->done();
    // A reload usually replaces the page that carried this detector; then no notice is shown.
    if (!self)
        co_return;
    if (result.ok)
        ToastService::success(::tr(QStringLiteral("config_updated_success")));
    else
        ToastService::error(::tr(QStringLiteral("failed_connect_api")));
}
