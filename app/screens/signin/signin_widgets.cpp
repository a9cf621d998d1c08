/*
 * Draws and styles the small widgets that sign-in pages are put together from. Nothing here
 * follows the theme by itself: the owner calls applyTheme, setDark or setColor again after a
 * change, and the error box and the card page start out light. The painted widgets keep their
 * state in members that a setter changes before asking for a repaint, while the framed ones get
 * style sheets built from the theme. The card page is the one with real geometry: a holder inside
 * its scroll area measures the card, centres it and demands enough height to scroll.
 */
#include "screens/signin/signin_widgets.h"

#include "shell/app_theme.h"
#include "ui/app_style.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

QColor SigninColors::accent(bool dark)
{
    return dark ? QColor::fromRgba(0xFFA9ACEB) : AppColors::brand();
}

QColor SigninColors::titleText(bool dark)
{
    return dark ? QColor(Qt::white) : QColor::fromRgba(0xFF0F172A);
}

// --- BusySpinner ---

BusySpinner::BusySpinner(int diameter, const QColor& color, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_color(color)
{
    setFixedSize(diameter, diameter);
    // Clicks pass through to whatever the spinner lies on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusySpinner::setColor(const QColor& color)
{
    m_color = color;
    update();
}

// The timer runs only between show and hide, so a hidden spinner costs nothing. m_timer is 0 while
// none runs; the check keeps a repeated show event, such as the one after a window is restored,
// from starting a second timer whose id would replace the first.
void BusySpinner::showEvent(QShowEvent* event)
{
    if (!m_timer)
        m_timer = startTimer(16);
    QWidget::showEvent(event);
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    QWidget::hideEvent(event);
}

void BusySpinner::timerEvent(QTimerEvent*)
{
    // 7 degrees every 16 ms make a full turn in about 52 steps, or 0.8 s. The remainder keeps the
    // angle below 360: 357 + 7 becomes 4.
    m_angle = (m_angle + 7) % 360;
    update();
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen lies half on each side of the ring line, so an inset of one whole stroke keeps it
    // inside the widget. A diameter of 40 gives a stroke of 4 and a ring 32 wide.
    const qreal stroke = qMax(2.0, m_diameter / 10.0);
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    QColor track = m_color;
    track.setAlphaF(0.18);
    p.setPen(QPen(track, stroke));
    p.drawEllipse(ring);
    p.setPen(QPen(m_color, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The negative
    // start makes the 100 degree arc turn clockwise.
    p.drawArc(ring, -m_angle * 16, 100 * 16);
}

// --- ErrorBox ---

ErrorBox::ErrorBox(QWidget* parent) : QFrame(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    // Markup characters in a message are shown as they are, not interpreted.
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text, 1);
    applyTheme(AppTheme::light());
    hide();
}

void ErrorBox::setMessage(const QString& message)
{
    m_text->setText(message);
    setVisible(!message.isEmpty());
}

QString ErrorBox::message() const
{
    // Asks whether the box itself is hidden, not whether it is on screen, so a message set before
    // the page is shown is still reported. The label may hold text that is not reported once the
    // box has been hidden.
    return isVisibleTo(parentWidget()) ? m_text->text() : QString();
}

void ErrorBox::applyTheme(const AppTheme& theme)
{
    const bool dark = theme.dark;
    m_icon->setPixmap(SigninIcons::pixmap(SigninIcons::Kind::error, 20, SigninColors::danger()));
    // The first selector matches the class name, so renaming the class would lose the frame
    // without a compile error. The icon above keeps one red in both themes; only the box and the
    // text change.
    setStyleSheet(QStringLiteral("ErrorBox { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                 "QLabel { background: transparent; border: none; color: %3; font-size: 14px;"
                                 " font-weight: 500; }")
                      .arg(AppStyle::rgba(SigninColors::dangerSoft(dark)),
                           AppStyle::rgba(SigninColors::dangerBorder(dark)),
                           AppStyle::rgba(SigninColors::dangerText(dark))));
}

// --- EmblemBadge ---

EmblemBadge::EmblemBadge(SigninIcons::Kind icon, int diameter, bool filled, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_diameter(diameter), m_filled(filled)
{
    setFixedSize(diameter, diameter);
}

// Has a visible effect only on a tinted badge; the filled one looks the same in both modes.
void EmblemBadge::setDark(bool dark)
{
    m_dark = dark;
    update();
}

void EmblemBadge::setDiameter(int diameter)
{
    m_diameter = diameter;
    setFixedSize(diameter, diameter);
    update();
}

void EmblemBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor ink;
    if (m_filled) {
        // A soft halo, then the brand disc with a light top edge.
        QLinearGradient fill(disc.topLeft(), disc.bottomRight());
        fill.setColorAt(0, AppColors::createMaterialColor().value(400));
        fill.setColorAt(1, AppColors::brand());
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(disc);
        ink = Qt::white;
    } else {
        QColor tint = AppColors::brand();
        // Out of 255: about 27 % on dark and 10 % on light.
        tint.setAlpha(m_dark ? 70 : 26);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(disc);
        ink = SigninColors::accent(m_dark);
    }
    // A 40 px badge gets int(19.2) = 19 px, placed 10.5 px from each edge. The position is
    // computed in reals, so an odd remainder does not push the icon off centre.
    const int iconSize = int(m_diameter * 0.48);
    const QPixmap icon = SigninIcons::pixmap(m_icon, iconSize, ink, devicePixelRatioF());
    p.drawPixmap(QPointF((width() - iconSize) / 2.0, (height() - iconSize) / 2.0), icon);
}

// --- CenteredCardPage ---

namespace {
// Places the card in the middle at the width it may have and the height its content needs for
// that width, and asks the scroll area for room when the window is too low. The card is placed
// by hand because a box layout would ask the card's height for the full row width, which is
// wrong for content whose height depends on its width (the keypad, wrapped texts).
class CardHolder : public QWidget {
public:
    CardHolder(QFrame* card, int maxWidth) : m_card(card), m_maxWidth(maxWidth)
    {
        // The holder becomes the card's parent and thereby deletes it.
        card->setParent(this);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    // Runs after each resize and each layout request. The width is settled first because the
    // height is asked for exactly that width: with a limit of 480, a holder 1000 wide gives 480
    // and one 320 wide gives 320 - 32 = 288. Below 272 the card stays at 240 and is wider than its
    // margins allow.
    void place()
    {
        const int w = qMax(240, qMin(m_maxWidth, width() - 2 * hMargin));
        int h = -1;
        if (QLayout* l = m_card->layout()) {
            h = l->totalHeightForWidth(w);
            // A layout without height-for-width content answers -1 here, and its plain size hint
            // is used instead.
            if (h < 0)
                h = l->totalSizeHint().height();
            h = qMax(h, l->totalMinimumSize().height());
        } else {
            h = m_card->sizeHint().height();
        }
        // The minimum makes the scroll area enlarge the holder, which calls place() again through
        // resizeEvent. Setting it only on a change avoids needless rounds. A card 600 high asks
        // for 648, so a viewport of 500 scrolls.
        if (minimumHeight() != h + 2 * vMargin)
            setMinimumHeight(h + 2 * vMargin);
        // The lower bound counts while the holder still has its old, smaller height; otherwise the
        // card would start above the top edge for that pass.
        const int y = qMax(vMargin, (height() - h) / 2);
        m_card->setGeometry((width() - w) / 2, y, w, h);
    }

protected:
    bool event(QEvent* event) override
    {
        // The holder has no layout of its own, so Qt sends it this event when the card's size
        // needs change, for example when a message appears in it.
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    static constexpr int hMargin = 16;
    static constexpr int vMargin = 24;
    QFrame* m_card;
    int m_maxWidth;
};
} // namespace

CenteredCardPage::CenteredCardPage(int maxCardWidth, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the holder fill the viewport, which centring needs, but never shrink below the minimum
    // height set by place(), which scrolling needs.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; the holder adopts it, and the scroll area takes over the holder in
    // setWidget.
    m_card = new QFrame;
    m_card->setObjectName(QStringLiteral("card"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    auto* holder = new CardHolder(m_card, maxCardWidth);
    m_scroll->setWidget(holder);
    layout->addWidget(m_scroll);
    auto* shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(48);
    shadow->setOffset(0, 14);
    m_card->setGraphicsEffect(shadow);
    applyTheme(AppTheme::light());
}

void CenteredCardPage::setCardMargins(int horizontal, int vertical)
{
    // Without a layout on the card this does nothing, so call it after the layout has been
    // installed.
    if (auto* l = m_card->layout())
        l->setContentsMargins(horizontal, vertical, horizontal, vertical);
}

void CenteredCardPage::applyTheme(const AppTheme& theme)
{
    // The nested selector reaches the viewport and the holder in it, so the page background shows
    // around the card.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                           "QScrollBar:vertical { background: transparent; width: 8px; }"
                                           "QScrollBar::handle:vertical { background: %1; border-radius: 4px;"
                                           " min-height: 40px; }"
                                           "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
                                .arg(AppStyle::rgba(theme.dark ? QColor(255, 255, 255, 50) : QColor(15, 23, 42, 50))));
    // Bound to the object name so that frames inside the card do not inherit its border and
    // background.
    m_card->setStyleSheet(QStringLiteral("QFrame#card { background: %1; border-radius: 24px; border: 1px solid %2; }")
                              .arg(AppStyle::rgba(theme.card),
                                   AppStyle::rgba(theme.dark ? QColor(255, 255, 255, 20) : theme.divider)));
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(m_card->graphicsEffect()))
        shadow->setColor(theme.dark ? QColor(0, 0, 0, 140) : QColor(15, 23, 42, 30));
}

// --- ElidedLabel ---

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    // The text's width does not count in the layout, so a long text cannot widen the row; the
    // label takes what is left over.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {20, QLabel::minimumSizeHint().height()};
}

// Replaces QLabel's painting completely, so rich text and pixmaps are not drawn. The text is cut
// anew for the current width at each paint, while text() keeps it whole.
void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect area = contentsRect();
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(area, int(alignment()) | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

// --- CentredLineEdit ---

CentredLineEdit::CentredLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignCenter);
}

void CentredLineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    // In the other states the base class has already painted what belongs there; a second hint
    // would lie on top of the first.
    if (!text().isEmpty() || placeholderText().isEmpty() || !hasFocus())
        return;
    QPainter p(this);
    QFont hintFont = font();
    // An entry may be set in wide or heavy letters for what is typed; the hint is drawn without
    // either.
    hintFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    hintFont.setWeight(QFont::Normal);
    p.setFont(hintFont);
    p.setPen(palette().color(QPalette::PlaceholderText));
    // Beside the caret, which sits in the middle.
    const QRect area = rect().adjusted(16, 0, -16, 0);
    const QString hint = QFontMetrics(hintFont).elidedText(placeholderText(), Qt::ElideRight, area.width());
    p.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, hint);
}

// --- SigninStyle ---

QString SigninStyle::button(Button kind, const AppTheme& theme, int height, int fontPixelSize)
{
    QString face, ink, border, hover, pressed;
    switch (kind) {
    case Button::primary:
        face = AppStyle::rgba(AppColors::brand());
        ink = QStringLiteral("white");
        border = face;
        hover = AppStyle::rgba(AppColors::createMaterialColor().value(600));
        pressed = AppStyle::rgba(AppColors::createMaterialColor().value(700));
        break;
    case Button::danger:
        face = AppStyle::rgba(SigninColors::danger());
        ink = QStringLiteral("white");
        border = face;
        hover = AppStyle::rgba(QColor::fromRgba(0xFFB91C1C));
        pressed = AppStyle::rgba(QColor::fromRgba(0xFF991B1B));
        break;
    case Button::secondary:
        face = QStringLiteral("transparent");
        ink = AppStyle::rgba(theme.dark ? QColor(Qt::white) : theme.bodyLarge);
        border = AppStyle::rgba(theme.dark ? QColor(255, 255, 255, 40) : QColor::fromRgba(0xFFCBD5E1));
        hover = AppStyle::rgba(theme.dark ? QColor(255, 255, 255, 18) : QColor::fromRgba(0xFFF1F5F9));
        pressed = AppStyle::rgba(theme.dark ? QColor(255, 255, 255, 30) : QColor::fromRgba(0xFFE2E8F0));
        break;
    }
    // Secondary buttons do not use these two: disabled, they keep a transparent face, lose their
    // border and take the theme's medium body colour for the label.
    const QString disabledFace = AppStyle::rgba(theme.dark ? QColor(255, 255, 255, 30) : QColor::fromRgba(0xFFCBD5E1));
    const QString disabledInk = AppStyle::rgba(theme.dark ? QColor(255, 255, 255, 110) : QColor(Qt::white));
    // The arg calls fill the lowest markers still open, so their order must follow the numbers.
    // Style sheet heights exclude the border: a 48 px button gets 46 px plus 1 px above and below.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                          " min-height: %6px; max-height: %6px; padding: 0 18px; font-size: %7px; font-weight: 600; }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:pressed { background: %5; }"
                          "QPushButton:disabled { background: %8; border-color: %8; color: %9; }")
        .arg(face, ink, border, hover, pressed)
        .arg(height - 2)
        .arg(fontPixelSize)
        .arg(kind == Button::secondary ? QStringLiteral("transparent") : disabledFace,
             kind == Button::secondary ? AppStyle::rgba(theme.bodyMedium) : disabledInk);
}

QString SigninStyle::lineEdit(const AppTheme& theme, int fontPixelSize, int height)
{
    // Without a size the entry keeps its own font (entries with letter spacing set it themselves).
    const QString size = fontPixelSize > 0 ? QStringLiteral(" font-size: %1px;").arg(fontPixelSize) : QString();
    // The height leaves room for the 2 px focus border: 52 gives 48 + 2 * 2. The size text has its
    // own number filled in beforehand, because a marker left open in it would be taken by the next
    // arg call.
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                          " padding: 0 14px; min-height: %5px; max-height: %5px;%6"
                          " selection-background-color: %4; lineedit-password-character: 8226; }"
                          "QLineEdit:focus { border: 2px solid %4; }"
                          "QLineEdit:disabled { color: %7; }")
        .arg(AppStyle::rgba(theme.inputFill), AppStyle::rgba(theme.onSurface),
             AppStyle::rgba(theme.dark ? QColor(255, 255, 255, 40) : QColor::fromRgba(0xFFCBD5E1)),
             AppStyle::rgba(SigninColors::accent(theme.dark)))
        .arg(height - 4)
        .arg(size)
        .arg(AppStyle::rgba(theme.bodyMedium));
}

QString SigninStyle::dialogCard(const char* className, const AppTheme& theme)
{
    // The class name limits the frame to the dialog itself; it must be the name under which the
    // dialog's class is known to Qt.
    return QStringLiteral("%1 { background: %2; border-radius: 20px; border: 1px solid %3; }"
                          "QLabel { background: transparent; }")
        .arg(QString::fromLatin1(className), AppStyle::rgba(theme.card),
             AppStyle::rgba(theme.dark ? QColor(255, 255, 255, 20) : theme.divider));
}
