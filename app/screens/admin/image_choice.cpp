/*
 * Draws the picture area of a form and turns a tap or key press into an uploaded picture address.
 * pickAndUpload() asks the chooser for a path, has CataloguePicture read and upload the file, and
 * hands the returned address to setImageUrl(). The state is m_imageUrl and m_uploading; refresh()
 * derives the picture, the spinner and the remove button from them, and runs again when the
 * picture loader reports on the current address. ImageFileDialog serves the default chooser.
 * Choosing and uploading both suspend, so the widget may be gone by the time pickAndUpload() goes
 * on.
 */
#include "screens/admin/image_choice.h"

#include "l10n/app_localizations.h"
#include "services/api_service.h"
#include "services/picture_loader.h"
#include "shell/toast_service.h"
#include "state/catalogue/catalogue_admin_items.h"
#include "state/catalogue/catalogue_picture.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"
#include "ui/layer_stack.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
constexpr int pictureSide = 90;
constexpr int brokenMark = 40;

// One slot shared by all picture areas, made on first use. It starts empty, which pickAndUpload()
// takes to mean the file dialog.
ImageChoice::Chooser& chooserSlot()
{
    static ImageChoice::Chooser chooser;
    return chooser;
}

// Qt's own file dialog as a layer of the window (the kiosk window stays one surface).
class ImageFileDialog : public ModalDialog {
public:
    ImageFileDialog(const AppTheme& theme, QWidget* parent = nullptr) : ModalDialog(parent)
    {
        setObjectName(QStringLiteral("imageFileDialog"));
        setAttribute(Qt::WA_StyledBackground);
        Look::dialogCard(this, theme);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(T::Space::block, T::Space::block, T::Space::block, T::Space::block);
        layout->setSpacing(T::Space::md);
        layout->addLayout(DialogTitleRow::create(
            this, ::tr(QStringLiteral("choose_image")), QStringLiteral("imageFileDialogClose"), theme, T::Type::heading,
            [this] { done(); }, T::Size::touch));
        auto* files = new QFileDialog(this);
        files->setWindowFlags(Qt::Widget); // a dialog is made a window; this one stays a part of ours
        files->setObjectName(QStringLiteral("imageFiles"));
        // Set before the other properties and before the search for the hidden-files action below,
        // which exists only in the dialog Qt builds from widgets.
        files->setOption(QFileDialog::DontUseNativeDialog);
        // A chooser, not a file manager: nothing here deletes, renames or creates a file, and hidden
        // files (the terminal's own data among them) stay out of sight.
        files->setOption(QFileDialog::ReadOnly);
        // Clears the one bit and keeps the rest of the filter as Qt set it.
        files->setFilter(files->filter() & ~QDir::Hidden);
        // The dialog's own menu could switch hidden files back on. The action is found by Qt's
        // internal object name, hence the null check.
        if (auto* showHidden = files->findChild<QAction*>(QStringLiteral("qt_show_hidden_action")))
            showHidden->setEnabled(false);
        files->setFileMode(QFileDialog::ExistingFile);
        files->setAcceptMode(QFileDialog::AcceptOpen);
        files->setNameFilters(
            {QStringLiteral("Image Files (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"), QStringLiteral("All Files (*)")});
        // The pictures folder, else home: a folder that does not exist would leave the dialog in
        // the program's own folder.
        QString start = QDir::homePath();
        for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::PicturesLocation)) {
            if (QFileInfo(folder).isDir()) {
                start = folder;
                break;
            }
        }
        files->setDirectory(start);
        // Either signal ends the modal: a chosen file answers with its path, a cancel without one.
        connect(files, &QFileDialog::fileSelected, this, [this](const QString& path) { done(path); });
        connect(files, &QFileDialog::rejected, this, [this] { done(); });
        layout->addWidget(files, 1);
        files->setVisible(true);
    }
    QSize sizeHint() const override { return {760, 520}; }
    QRect placement(const QSize& area) const override
    {
        // At most 95% of the area, centred. In 1024x768 the full 760x520 fits and lands at (132,
        // 124); in 600x400 it shrinks to 570x380 at (15, 10).
        const QSize size = sizeHint().boundedTo(area * 19 / 20);
        return {QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size};
    }
};
} // namespace

ImageChoice::ImageChoice(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("imageChoice"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(pictureSide);
    const AppTheme& theme = T::forMode(state.settings().isDarkMode);
    Look::box(this, theme, &AppTheme::inputFill, &AppTheme::outline, 1, T::Radius::control);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, T::Space::md, 0);
    layout->setSpacing(T::Space::xl);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("imageChoicePicture"));
    m_picture->setFixedSize(pictureSide, pictureSide);
    m_picture->setAlignment(Qt::AlignCenter);
    Look::fill(m_picture, theme, &AppTheme::tilePlate, T::Radius::control);
    layout->addWidget(m_picture);
    m_spinner = new BusySpinner(36, theme.accent, this);
    m_spinner->setObjectName(QStringLiteral("imageChoiceSpinner"));
    // The same size as the picture. refresh() shows one of the two at a time, so the caption does
    // not move when an upload starts or ends.
    m_spinner->setFixedSize(pictureSide, pictureSide);
    m_spinner->hide();
    layout->addWidget(m_spinner);
    m_caption = textLabel(::tr(QStringLiteral("tap_to_upload_image")), T::Type::body, theme, &AppTheme::textSecondary,
                          T::Weight::medium, this, QStringLiteral("imageChoiceCaption"));
    m_caption->setWordWrap(true);
    layout->addWidget(m_caption, 1);
    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("imageChoiceRemove"));
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setFixedSize(T::Size::touch, T::Size::touch);
    m_remove->setIcon(AppIcons::pixmap(AppIcons::Kind::close, 20, theme.danger));
    m_remove->setIconSize(QSize(20, 20));
    Look::roundIconButton(m_remove, theme, &AppTheme::dangerSoft, &AppTheme::dangerBorder, &AppTheme::dangerSoftHover,
                          T::Size::touch);
    // Goes through setImageUrl(), so the form hears imageChanged as it does after an upload.
    connect(m_remove, &QToolButton::clicked, this, [this] { setImageUrl({}); });
    layout->addWidget(m_remove);

    PictureLoader& loader = PictureLoader::instance();
    // The loader is shared and reports on other widgets' pictures too. It knows pictures by
    // resolved address, so the comparison resolves m_imageUrl first, and does so at signal time
    // because the address may have changed since the request.
    auto onPicture = [this](const QString& address) {
        if (address == m_state.api().resolveImageUrl(m_imageUrl))
            refresh();
    };
    // With this widget as context, the connections end when it is destroyed; the shared loader
    // would otherwise call into a dead object.
    connect(&loader, &PictureLoader::pictureReady, this, onPicture);
    connect(&loader, &PictureLoader::pictureFailed, this, onPicture);
    refresh();
}

QSize ImageChoice::sizeHint() const { return {360, pictureSide}; }

// Emits imageChanged on each call, even when the address is the one already held.
void ImageChoice::setImageUrl(const QString& url)
{
    m_imageUrl = url;
    refresh();
    emit imageChanged();
}

// An unchanged value returns early, so listeners get uploadingChanged for real changes alone.
void ImageChoice::setUploading(bool on)
{
    if (m_uploading == on)
        return;
    m_uploading = on;
    refresh();
    emit uploadingChanged(on);
}

// Brings the widgets in line with m_imageUrl and m_uploading; call it after changing either. It
// emits nothing, so it may run from a loader signal without the form taking that for an edit.
void ImageChoice::refresh()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    m_spinner->setVisible(m_uploading);
    m_picture->setVisible(!m_uploading);
    const QString address = m_state.api().resolveImageUrl(m_imageUrl);
    // Tests the raw address, not the resolved one: an address that resolves to nothing can still
    // be removed.
    m_remove->setVisible(!m_imageUrl.isEmpty());
    if (address.isEmpty()) {
        m_picture->setPixmap(AppIcons::pixmap(AppIcons::Kind::camera, 32, theme.textSecondary));
        return;
    }
    PictureLoader& loader = PictureLoader::instance();
    const QImage image = loader.picture(address);
    if (!image.isNull()) {
        const qreal ratio = devicePixelRatioF();
        // Scaled in device pixels to cover the square, and the centred label cuts off the
        // overhang. At ratio 2 the target is 180x180, so a 400x200 image becomes 360x180, which is
        // 180x90 on screen with the middle 90 showing.
        QPixmap pixmap = QPixmap::fromImage(image.scaled(QSize(pictureSide, pictureSide) * ratio,
                                                         Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        // Without this the label would take device pixels for logical ones and show the picture
        // enlarged on a high-density screen.
        pixmap.setDevicePixelRatio(ratio);
        m_picture->setPixmap(pixmap);
    } else if (loader.hasFailed(address)) {
        m_picture->setPixmap(AppIcons::pixmap(AppIcons::Kind::error, brokenMark, theme.textMuted));
    } else {
        // Neither there nor failed: a muted camera stands in until a loader signal runs refresh()
        // again.
        m_picture->setPixmap(AppIcons::pixmap(AppIcons::Kind::camera, 32, theme.textMuted));
    }
}

void ImageChoice::setChooser(Chooser chooser) { chooserSlot() = std::move(chooser); }

// Without a layer stack around the anchor the answer is the empty text, which the caller treats
// like a cancel.
QCoro::Task<QString> ImageChoice::chooseWithFileDialog(QWidget* anchor, bool dark)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return QString();
    const QVariant answer = co_await stack->openModal(new ImageFileDialog(T::forMode(dark)), true);
    co_return answer.toString();
}

QCoro::Task<void> ImageChoice::pickAndUpload()
{
    // The form can close during either co_await below. After the first one the code goes through
    // self and the local state reference, never through this.
    QPointer<ImageChoice> self(this);
    PosState& state = m_state;
    // A copy held by the coroutine, so a setChooser() call while the user is choosing cannot
    // destroy the callable in use.
    Chooser chooser = chooserSlot() ? chooserSlot() : Chooser(&ImageChoice::chooseWithFileDialog);
    const bool dark = state.settings().isDarkMode;
    const QString chosen = co_await chooser(this, dark);
    const QString path = chosen.trimmed();
    if (!self || path.isEmpty())
        co_return;
    QString refusal;
    const std::optional<CataloguePicture> picture = CataloguePicture::read(path, &refusal);
    // A refused file leaves the current picture and address as they were; the reason is shown if
    // there is one.
    if (!picture) {
        if (!refusal.isEmpty())
            ToastService::error(refusal);
        co_return;
    }
    self->setUploading(true);
    try {
        // The picture is a local of this coroutine and so stays alive until the upload has
        // finished with it.
        const QString address = co_await CataloguePicture::upload(state, *picture);
        if (!self)
            co_return;
        // Cleared directly, not with setUploading(false), which would first redraw the old
        // picture. This way imageChanged already finds isUploading() false, and uploadingChanged
        // follows once the new address is in place.
        self->m_uploading = false;
        self->setImageUrl(address);
        emit self->uploadingChanged(false);
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        // The address was not touched, so the earlier picture comes back.
        self->setUploading(false);
        ToastService::error(QStringLiteral("Failed to upload image: ") + CatalogueAdmin::failureText(error));
    }
}

void ImageChoice::mouseReleaseEvent(QMouseEvent* event)
{
    // Sliding off the area before letting go cancels the tap. The returned task is dropped on
    // purpose: a QCoro task starts at once and runs on without its handle.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        pickAndUpload();
    QWidget::mouseReleaseEvent(event);
}

void ImageChoice::keyPressEvent(QKeyEvent* event)
{
    // Returning without the base call leaves the event accepted, so Enter does not travel on to
    // the surrounding form.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        pickAndUpload();
        return;
    }
    QWidget::keyPressEvent(event);
}
