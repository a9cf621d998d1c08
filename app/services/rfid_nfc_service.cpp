/*
 * Gathers card codes from key presses, focused entry fields and host calls, and publishes them
 * through cardScanned(). Keys reach handleKeyEvent(), which fills m_buffer until Enter; the
 * finished code then goes to emitCardCode(), as do codes from the host and from emitPendingCode().
 * That method drops a code while nobody is registered or the mute runs, and otherwise queues the
 * signal. Registrations decide whether keys are taken at all, and m_bufferTyped carries the timing
 * verdict along with the buffer.
 */
#include "services/rfid_nfc_service.h"

#include "shell/date_helper.h"
#include "shell/keyboard_hook.h"
#include "shell/log_categories.h"
#include "standard_codec.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <algorithm>

namespace {
// Held outside the object: it can be set before the service exists, and resetForTesting() leaves
// it installed.
RfidNfcService::FrontTest g_frontTest;

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

bool isPrintable(QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; }
} // namespace

RfidNfcService::RfidNfcService(QObject* parent) : QObject(parent) { }

RfidNfcService* RfidNfcService::instance()
{
    // The application owns the service, so the pointer turns null when the application goes, and
    // the next call builds a new service with its own key handler.
    static QPointer<RfidNfcService> service;
    if (!service) {
        service = new RfidNfcService(QCoreApplication::instance());
        RfidNfcService* created = service;
        KeyboardHook::instance()->addHandler(created, [created](const QKeyEvent& event, QObject* focus) {
            return created->handleKeyEvent(event, focus);
        });
    }
    return service;
}

void RfidNfcService::setFrontTest(FrontTest test) { g_frontTest = std::move(test); }

qint64 RfidNfcService::nowMs() { return DateHelper::nowUtc().toMSecsSinceEpoch(); }

// hasOwner tells a registration made without an owner, which stays, from one whose owner was
// destroyed; the pointer is null in both.
void RfidNfcService::dropVanishedOwners()
{
    // A screen destroyed without unregistering must not leave the keyboard taken.
    std::erase_if(m_registrations, [](const Registration& r) { return r.hasOwner && !r.owner; });
    if (m_registrations.empty())
        clearBuffer();
}

bool RfidNfcService::isModalScanning() const { return listenerCount() > 0; }

// Skips destroyed owners without erasing them, so the count is right even before
// dropVanishedOwners() runs.
int RfidNfcService::listenerCount() const
{
    return int(std::count_if(m_registrations.begin(), m_registrations.end(),
                             [](const Registration& r) { return !r.hasOwner || r.owner; }));
}

bool RfidNfcService::isMuted() const { return m_mutedUntil && nowMs() < *m_mutedUntil; }

// One registration in front is enough, even if others lie beneath another layer.
bool RfidNfcService::anyInFront() const
{
    for (const Registration& r : m_registrations) {
        if (!r.hasOwner || !g_frontTest)
            return true;
        if (r.owner && g_frontTest(r.owner))
            return true;
    }
    return false;
}

void RfidNfcService::registerModalListener(QObject* owner)
{
    dropVanishedOwners();
    m_registrations.push_back({owner, owner != nullptr});
    // Starts the window in which handleKeyEvent() swallows an empty Enter; a nested registration
    // starts it anew.
    m_openedAt = nowMs();
    clearBuffer();
    // Keys are still collected during the mute; the code is dropped when it is emitted. With a
    // registration at 0 ms, a code finished at 599 ms is lost and one at 600 ms goes out.
    mute();
    if (QGuiApplication::instance())
        QGuiApplication::inputMethod()->hide();
}

void RfidNfcService::unregisterModalListener(QObject* owner)
{
    dropVanishedOwners();
    // Searched from the back, so nested registrations of one owner end newest first.
    auto latest = std::find_if(m_registrations.rbegin(), m_registrations.rend(),
                               [owner](const Registration& r) { return r.owner == owner; });
    // An owner that is not found ends the newest registration, whoever holds it.
    if (latest == m_registrations.rend() && !m_registrations.empty())
        latest = m_registrations.rbegin();
    // erase() needs a forward iterator, and base() points one element past the reverse one. With
    // three entries and the last one found, latest.base() is the end, while next(latest).base() is
    // index 2.
    if (latest != m_registrations.rend())
        m_registrations.erase(std::next(latest).base());
    if (m_registrations.empty())
        clearBuffer();
}

// A repeated call restarts the 600 ms from now; it does not add to what is left.
void RfidNfcService::mute()
{
    m_mutedUntil = nowMs() + muteMs;
    clearBuffer();
    qCDebug(lcInput).noquote() << QStringLiteral("[RFID/NFC Service] Muted RFID listening for 600ms");
}

void RfidNfcService::holdCardTapsWhileOpen(QObject* dialog)
{
    // Closed dialogs are swept out here, so the list does not grow with each one opened.
    std::erase_if(m_cardDialogs, [](const QPointer<QObject>& open) { return open.isNull(); });
    m_cardDialogs.emplace_back(dialog);
}

bool RfidNfcService::isCardDialogOpen() const
{
    return std::any_of(m_cardDialogs.begin(), m_cardDialogs.end(),
                       [](const QPointer<QObject>& open) { return !open.isNull(); });
}

void RfidNfcService::resetForTesting()
{
    m_registrations.clear();
    m_cardDialogs.clear();
    m_openedAt.reset();
    // A mute or key time left standing would drop the next case's codes or make its first key look
    // slow.
    m_mutedUntil.reset();
    m_lastKeyAt.reset();
    clearBuffer();
}

void RfidNfcService::clearBuffer()
{
    m_buffer.clear();
    // Must go with the text, or one slow code would mark the next scan as typed.
    m_bufferTyped = false;
}

void RfidNfcService::emitCardCode(const QString& code, CodeSource source)
{
    // Card codes are as good as keys: the log sees them masked only.
    if (!isModalScanning()) {
        qCDebug(lcInput).noquote() << QStringLiteral("[RFID/NFC Service] Modal scanning is false. Ignored card code: ")
                + quoted(maskSerial(code));
        return;
    }
    if (isMuted()) {
        qCDebug(lcInput).noquote() << QStringLiteral("[RFID/NFC Service] Muted. Ignored card code: ")
                + quoted(maskSerial(code));
        return;
    }
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return;
    qCDebug(lcInput).noquote() << QStringLiteral("[RFID/NFC Service] Card code emitted: ")
            + quoted(maskSerial(trimmed));
    publishLater(trimmed, source);
}

// The buffer is emptied even when the code is not published. The quiet time before this call does
// not count as a gap, so a fast reader's code stays a scan.
void RfidNfcService::emitPendingCode()
{
    const QString code = m_buffer.trimmed();
    const CodeSource source = m_bufferTyped ? CodeSource::typed : CodeSource::scan;
    clearBuffer();
    if (!code.isEmpty() && isModalScanning())
        emitCardCode(code, source);
}

// Queued, so subscribers run from the event loop and may open or close screens without changing
// the registrations in the middle of handleKeyEvent().
void RfidNfcService::publishLater(const QString& code, CodeSource source)
{
    QMetaObject::invokeMethod(
        this, [this, code, source] { emit cardScanned(code, source); }, Qt::QueuedConnection);
}

// Prefers the event's text and falls back to the key code when the text is empty or a line break.
// Letters come first in the fallback because their codes also lie in the printable range: Key_B
// gives "b", not "B".
std::optional<QString> RfidNfcService::characterOf(const QKeyEvent& event)
{
    const QString text = event.text();
    if (!text.isEmpty() && text != QLatin1String("\n") && text != QLatin1String("\r"))
        return text;
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(key - Qt::Key_A + 'a'));
    if (key >= 0x20 && key <= 0x7E)
        return QString(QChar(key));
    return std::nullopt;
}

// Returning false leaves the key to the focused widget; true keeps it from there. Repeats of a
// held key are left alone, so they cannot multiply a character.
bool RfidNfcService::handleKeyEvent(const QKeyEvent& event, QObject* focus)
{
    // Every key of the application comes here: nothing is read while nobody waits.
    if (m_registrations.empty() || event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    dropVanishedOwners();
    if (m_registrations.empty() || !anyInFront())
        return false;

    const qint64 now = nowMs();
    const qint64 gap = m_lastKeyAt ? now - *m_lastKeyAt : 0;
    // After more than 1500 ms the old keys are an abandoned code and must not lead the next one.
    if (m_lastKeyAt && gap > idleResetMs) {
        if (!m_buffer.isEmpty())
            qCDebug(lcInput).noquote() << QStringLiteral(
                                              "[RFID KeyListener] Reset buffer due to idle timeout (>1500ms). "
                                              "Previous buffer held %1 characters")
                                              .arg(m_buffer.size());
        clearBuffer();
    }
    // Noted before the key is sorted, so a modifier press also counts as the last key and the next
    // gap is measured from it.
    m_lastKeyAt = now;
    // A key after the first that came slower than a reader types marks the code as typed.
    const bool slow = !m_buffer.isEmpty() && gap > scanKeyGapMs;

    // Key characters never reach the log: a scanner types card serials.
    const std::optional<QString> character = characterOf(event);
    // Some input arrives as a line break in the text with another key code, so both are tested.
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter
        || (event.text() == QLatin1String("\n") || event.text() == QLatin1String("\r"));
    if (!enter) {
        // Keys without a character, such as Shift or the function keys, pass on to the focused
        // widget.
        if (!character || character->isEmpty())
            return false;
        if (!isPrintable(character->at(0))) {
            qCDebug(lcInput).noquote() << QStringLiteral("[RFID KeyListener] Ignored a non-printable character");
            return false;
        }
        // One slow gap marks the whole code: gaps of 20, 150 and 20 ms give a typed code. The
        // first key has no gap to judge, since the buffer is still empty.
        m_bufferTyped = m_bufferTyped || slow;
        m_buffer.append(*character);
        qCDebug(lcInput).noquote()
            << QStringLiteral("[RFID KeyListener] KeyDown appended; buffer holds %1 characters").arg(m_buffer.size());
        return true;
    }

    const QString code = m_buffer.trimmed();
    if (!code.isEmpty()) {
        // The gap before Enter counts too: fast digits followed by Enter 300 ms later are typed.
        // The source must be read before clearBuffer() resets the flag.
        const CodeSource source = m_bufferTyped || slow ? CodeSource::typed : CodeSource::scan;
        clearBuffer();
        qCDebug(lcInput).noquote() << QStringLiteral(
                                          "[RFID KeyListener] Enter pressed. Captured full code from buffer: ")
                + quoted(maskSerial(code));
        emitCardCode(code, source);
        return true;
    }
    // Applies to an empty buffer only; a code that Enter completes within this window is handled
    // above.
    if (m_openedAt && now - *m_openedAt < spuriousEnterMs) {
        qCDebug(lcInput).noquote() << QStringLiteral(
            "[RFID KeyListener] Suppressed spurious IME Enter (within 500ms of modal open).");
        return true;
    }
    // Enter is taken whether or not the field yields a text, so it does not trigger a button on
    // the waiting screen.
    if (!takeFocusedFieldText(focus))
        qCDebug(lcInput).noquote() << QStringLiteral(
            "[RFID KeyListener] Enter pressed but both key buffer and focused fields were empty.");
    return true;
}

bool RfidNfcService::takeFocusedFieldText(QObject* focus)
{
    // Only the field that holds the focus, and never one that hides what is typed (a password
    // or a PIN): its text is not a code to publish.
    if (!focus || !focus->inherits("QLineEdit") || focus->property("readOnly").toBool())
        return false;
    // 0 is QLineEdit::Normal; the other echo modes hide or alter what is shown.
    if (focus->property("echoMode").toInt() != 0)
        return false;
    const auto hints = Qt::InputMethodHints(focus->property("inputMethodHints").toInt());
    if (hints & (Qt::ImhHiddenText | Qt::ImhSensitiveData))
        return false;
    const QString text = focus->property("text").toString().trimmed();
    if (text.isEmpty())
        return false;
    qCDebug(lcInput).noquote()
        << QStringLiteral("[RFID KeyListener] Enter pressed with empty buffer, fallback to active text field: ")
            + quoted(maskSerial(text));
    // Emptied so that a second Enter does not publish the same text again.
    focus->setProperty("text", QString());
    emitCardCode(text, CodeSource::typed);
    return true;
}

// Bytes that do not decode get an empty answer. A decoded call with any other method name still
// gets the success envelope, with a null value.
QByteArray RfidNfcService::handleHostCall(const QByteArray& message)
{
    try {
        const MethodCall call = StandardCodec::decodeMethodCall(message);
        if (call.method == QLatin1String("onNfcScanned")) {
            // A missing argument is no error: it becomes an empty text and publishes nothing.
            if (call.arguments.isValid() && call.arguments.metaType() != QMetaType::fromType<QString>())
                return StandardCodec::encodeErrorEnvelope(QStringLiteral("error"),
                                                          QStringLiteral("The card code is not a text"));
            const QString code = call.arguments.toString().trimmed();
            if (!code.isEmpty())
                emitCardCode(code, CodeSource::reader);
        } else if (call.method == QLatin1String("onVolumeUp")) {
            // Neither a registration nor the mute holds this signal back; it is queued, so the
            // host's answer does not wait for the subscribers.
            QMetaObject::invokeMethod(
                this, [this] { emit volumeUp(); }, Qt::QueuedConnection);
        }
    } catch (const StandardCodecError&) {
        return {};
    }
    return StandardCodec::encodeSuccessEnvelope(QVariant());
}

QString RfidNfcService::maskSerial(const QString& serial)
{
    // Also keeps the number of asterisks below from turning negative. "04A1B2C3" becomes
    // "****B2C3".
    if (serial.size() <= 4)
        return serial;
    return QString(serial.size() - 4, QLatin1Char('*')) + serial.right(4);
}
