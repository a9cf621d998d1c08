#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

// Card readers and barcode scanners that type like a keyboard, turned into whole codes for the
// screens that wait for one. A waiting screen registers while it is open; while a registration
// stands and its screen is in front, the service takes every printable key press of the
// application, collects it and publishes the code when Enter ends it. Codes are published to
// every subscriber of cardScanned(), after the key press or call that made them.
class RfidNfcService : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RfidNfcService)
public:
    // Where a code came from. Only a card at the reader may authorise moving a card's money:
    // digits typed by hand match any card whose number the typist can read.
    enum class CodeSource {
        reader, // a native card tap the host reported
        scan,   // keys a wedge reader typed: every gap between them, Enter included, within scanKeyGapMs
        typed,  // keys slower than a reader, or text that reached an entry field
    };
    Q_ENUM(CodeSource)

    static constexpr int idleResetMs = 1500;    // a longer gap between keys starts a new code
    static constexpr int scanKeyGapMs = 100;    // a wedge reader types faster than this; a hand does not
    static constexpr int muteMs = 600;          // codes are dropped this long after a registration
    static constexpr int spuriousEnterMs = 500; // an empty Enter this soon after one is swallowed

    static RfidNfcService* instance();

    // A card dialog (membership or staff cards) is open while `dialog` lives: the attendance
    // clock then leaves card taps to it. A dialog that goes, however it goes, lets them go.
    void holdCardTapsWhileOpen(QObject* dialog);
    bool isCardDialogOpen() const;

    bool isModalScanning() const;
    bool isMuted() const;
    int listenerCount() const;

    // A screen starts waiting for codes. `owner` is its widget: while it is not on the top-most
    // layer (see setFrontTest) the service leaves the keyboard alone, so typing reaches the
    // fields of whatever was opened over it. Registrations nest.
    void registerModalListener(QObject* owner = nullptr);
    // Ends the latest registration of `owner` (of anyone when it has none).
    void unregisterModalListener(QObject* owner = nullptr);
    void mute();

    // Publishes a code read elsewhere (an entry field, a native tap) under the same rules.
    void emitCardCode(const QString& code, CodeSource source = CodeSource::typed);
    // Publishes the keys collected so far without an Enter, their source told by their timing:
    // a reader that never sends Enter is read when it falls quiet. Nothing when none wait.
    void emitPendingCode();
    // The keyboard reader: true when the key press is taken (it then reaches no field).
    bool handleKeyEvent(const QKeyEvent& event, QObject* focus);
    // A call of the host on the printer channel ("onNfcScanned", "onVolumeUp"); the answer.
    QByteArray handleHostCall(const QByteArray& message);

    // A card serial as screens and logs show it: its last 4 characters behind asterisks.
    static QString maskSerial(const QString& serial);

    // Whether a registered owner is on the top-most layer of its window. The UI installs it;
    // without one every registration counts as in front.
    using FrontTest = std::function<bool(const QObject* owner)>;
    static void setFrontTest(FrontTest test);

    // The service outlives test cases: forgets every registration and the buffer.
    void resetForTesting();

signals:
    void cardScanned(const QString& code, RfidNfcService::CodeSource source);
    void volumeUp();

private:
    explicit RfidNfcService(QObject* parent);

    struct Registration {
        QPointer<QObject> owner;
        bool hasOwner = false;
    };
    void dropVanishedOwners();
    bool anyInFront() const;
    static qint64 nowMs();
    static std::optional<QString> characterOf(const QKeyEvent& event);
    void publishLater(const QString& code, CodeSource source);
    void clearBuffer();
    bool takeFocusedFieldText(QObject* focus);

    std::vector<Registration> m_registrations;
    std::vector<QPointer<QObject>> m_cardDialogs;
    std::optional<qint64> m_openedAt;
    std::optional<qint64> m_mutedUntil;
    std::optional<qint64> m_lastKeyAt;
    QString m_buffer;
    bool m_bufferTyped = false; // a gap within the buffer was longer than a reader's
};
