/*
 * Turns scanned or typed text into a scale label's item code and weight and reports them through
 * labelRead. The base dialog supplies the window, the entry and the calls to read(); this class
 * adds an accepted box and an error line to the result area, showing at most one of them, and a
 * panel that explains the format. An accepted label ends in finishRead(), which closes the dialog
 * or pauses it for the next label. A refused one leaves it open for another try.
 */
#include "screens/devices/scale_label_scan_dialog.h"

#include "l10n/app_localizations.h"
#include "models/scale_label.h"
#include "services/shown_text.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ScaleLabelScanDialog::ScaleLabelScanDialog(PosState& state, QWidget* parent)
    : ScanReaderDialog(state, AppIcons::Kind::scale,
                       {::tr(QStringLiteral("scale_label_reader")), ::tr(QStringLiteral("scale_label_hint")),
                        ::tr(QStringLiteral("scale_label_format_hint")),
                        ::tr(QStringLiteral("scale_label_enter_hint"))},
                       parent)
{
    setObjectName(QStringLiteral("scaleLabelScanDialog"));
    const AppTheme& t = theme();
    // Only a preference for the on-screen keyboard; other characters can still be typed, and
    // parse() decides what is accepted.
    entry()->setInputMethodHints(Qt::ImhPreferNumbers);

    m_accepted = new QFrame(this);
    m_accepted->setObjectName(QStringLiteral("scaleAccepted"));
    m_accepted->setAttribute(Qt::WA_StyledBackground);
    Look::toneBox(m_accepted, t, &AppTheme::statusFree, AppTheme::Radius::small);
    auto* accepted = new QVBoxLayout(m_accepted);
    accepted->setContentsMargins(AppTheme::Space::xl, AppTheme::Space::md, AppTheme::Space::xl, AppTheme::Space::md);
    m_code = new QLabel(m_accepted);
    m_code->setObjectName(QStringLiteral("scaleCode"));
    m_weight = new QLabel(m_accepted);
    m_weight->setObjectName(QStringLiteral("scaleWeight"));
    for (QLabel* line : {m_code, m_weight}) {
        line->setAlignment(Qt::AlignCenter);
        Look::text(line, t, AppTheme::Type::body, &AppTheme::statusFree, AppTheme::Weight::semiBold);
        accepted->addWidget(line);
    }
    m_accepted->hide();
    resultArea()->addWidget(m_accepted);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("scaleError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    Look::chipLabel(m_error, t.dangerInk, AppTheme::tinted(t.statusOccupied, AppTheme::Tint::wash),
                    AppTheme::Type::label, AppTheme::Weight::medium, AppTheme::Radius::small, AppTheme::Space::md,
                    AppTheme::Space::xl);
    m_error->hide();
    resultArea()->addWidget(m_error);
    // Measured once both lines are in the box, whose own size hint does not change by being
    // hidden. The error line has to share this same room.
    setResultHeight(m_accepted->sizeHint().height());

    // How a label reads, for the cashier who types one by hand.
    auto* format = new QFrame(this);
    format->setObjectName(QStringLiteral("scaleFormat"));
    format->setAttribute(Qt::WA_StyledBackground);
    Look::box(format, t, &AppTheme::brandSoft, &AppTheme::cardBorder, 0, AppTheme::Radius::control);
    auto* formatColumn = new QVBoxLayout(format);
    formatColumn->setContentsMargins(AppTheme::Space::xl, AppTheme::Space::lg, AppTheme::Space::xl,
                                     AppTheme::Space::lg);
    formatColumn->setSpacing(AppTheme::Space::xs);
    auto* title = new QLabel(::tr(QStringLiteral("scale_label_format_title")), format);
    Look::text(title, t, AppTheme::Type::label, &AppTheme::title, AppTheme::Weight::bold);
    formatColumn->addWidget(title);
    for (const char* key : {"scale_label_format_desc", "scale_label_example"}) {
        auto* line = new QLabel(::tr(QString::fromLatin1(key)), format);
        line->setWordWrap(true);
        Look::text(line, t, AppTheme::Type::small, &AppTheme::textSecondary);
        formatColumn->addWidget(line);
    }
    extraArea()->addSpacing(AppTheme::Space::xl);
    extraArea()->addWidget(format);
}

// isVisible() is also false while the dialog itself is not shown, so the text is then empty too.
QString ScaleLabelScanDialog::errorText() const { return m_error->isVisible() ? m_error->text() : QString(); }

void ScaleLabelScanDialog::read(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Such input is dropped without a message and the last result stays on screen. The opening
    // mute holds for typed text as well as for scans.
    if (trimmed.isEmpty() || isProcessing() || msSinceOpened() < openingMuteMs)
        return;
    const std::optional<ScaleLabel> label = ScaleLabel::parse(trimmed);
    // finishRead() is not called for a refused label, so no pause starts and the next read is
    // taken at once.
    if (!label) {
        m_accepted->hide();
        m_error->setText(::tr(QStringLiteral("invalid_scale_label")) + QStringLiteral(": \"") + trimmed
                         + QLatin1Char('"'));
        m_error->show();
        return;
    }
    m_error->hide();
    m_code->setText(ShownText::withDetail(::tr(QStringLiteral("barcode")), label->itemCode));
    // Three decimals show whole grams: 1.25 becomes "1.250 kg".
    m_weight->setText(ShownText::withDetail(::tr(QStringLiteral("weight")),
                                            QString::number(label->weightKg, 'f', 3) + QStringLiteral(" kg")));
    m_accepted->show();
    // Emitted before finishRead(), which may close the dialog, so directly connected receivers get
    // the values while it is still open.
    emit labelRead(label->itemCode, label->weightKg);
    finishRead();
}
