/*
 * Gives the shared scan dialog its item-barcode texts, a line showing the last code and an
 * optional camera button. Text arriving in read() is trimmed, filtered, shown and then announced
 * through barcodeRead; the camera button merely emits cameraRequested and leaves the rest to the
 * opener.
 */
#include "screens/devices/item_barcode_reader_dialog.h"

#include "l10n/app_localizations.h"
#include "services/rfid_nfc_service.h"
#include "shell/log_categories.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

ItemBarcodeReaderDialog::ItemBarcodeReaderDialog(PosState& state, QWidget* parent)
    : ScanReaderDialog(state, AppIcons::Kind::barcode,
                       {::tr(QStringLiteral("item_barcode_reader")), ::tr(QStringLiteral("listening_for_barcode")),
                        ::tr(QStringLiteral("scan_item_hint")), ::tr(QStringLiteral("enter_barcode_hint"))},
                       parent)
{
    setObjectName(QStringLiteral("itemBarcodeReaderDialog"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("scanResult"));
    m_result->setAlignment(Qt::AlignCenter);
    m_result->setWordWrap(true);
    Look::text(m_result, theme(), AppTheme::Type::body, &AppTheme::statusFree, AppTheme::Weight::semiBold);
    m_result->hide();
    resultArea()->addWidget(m_result);
    // Room for two lines is reserved while the label is still hidden.
    setResultHeight(m_result->sizeHint().height() * 2); // a long code wraps once

    m_camera =
        addEntryButton(AppIcons::Kind::camera, QStringLiteral("scanCamera"), ::tr(QStringLiteral("camera_scanner")));
    connect(m_camera, &QToolButton::clicked, this, &ItemBarcodeReaderDialog::cameraRequested);
    m_camera->hide();
}

void ItemBarcodeReaderDialog::setCameraAvailable(bool available) { m_camera->setVisible(available); }

void ItemBarcodeReaderDialog::read(const QString& text)
{
    const QString code = text.trimmed();
    // Blank input, or input that arrives while an earlier read is being processed, is dropped
    // without a trace.
    if (code.isEmpty() || isProcessing())
        return;
    // A code typed into the field just as the dialog opened belongs to the screen below.
    const qint64 elapsed = msSinceOpened();
    if (elapsed < openingMuteMs) {
        // The code goes through maskSerial before it reaches the log.
        qCDebug(lcInput).noquote() << QStringLiteral(
                                          "[Barcode Dialog] Muted scan during dialog opening window (%1 ms): \"%2\"")
                                          .arg(elapsed)
                                          .arg(RfidNfcService::maskSerial(code));
        return;
    }
    // The code is stored and shown before the signal, so a directly connected slot that asks
    // shownCode() gets the new one; finishRead() runs after such slots have returned.
    m_shown = code;
    m_result->setText(AppLocalizations::fill(::tr(QStringLiteral("scanned_prefix")), {{QStringLiteral("code"), code}}));
    m_result->show();
    emit barcodeRead(code);
    finishRead();
}
