/*
 * Holds the attachment widgets and the dialog-driven coroutines that screens share. AuthImage
 * reads the token through tokenStorageProvider, fetches its attachment with a bearer header on its
 * own network manager, and paints it. AuthFileTile hands images to AuthImage; for other files it
 * asks the API for a link and passes it to the link opener. askFields shows a FieldsDialog and
 * waits for it to close. openPrintLink, runWithReason and openWhatsApp each run one step and
 * report problems with showError or showInfo. Every coroutine keeps QPointer guards and checks
 * them after each suspension, because its widgets can be destroyed while it waits.
 */
#include "kit/helpers.h"

#include "api/await_reply.h"

#include <qcoro/qcoronetworkreply.h>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "api/api_exception.h"
#include "api/zuvo_config.h"
#include "format.h"
#include "kit/assets.h"
#include "kit/dialogs.h"
#include "kit/messages.h"
#include "kit/platform.h"
#include "kit/theme.h"
#include "providers.h"

namespace zuvo::ui {

namespace {

// The placeholder image square and the file tile share this background, so both kinds of tile look
// alike before content appears.
const QColor kTileGrey(0xE4, 0xE7, 0xEB);

// Returns a null pixmap when the request fails, when the data does not decode, or when the reply
// disappears during the wait. Callers treat a null pixmap as failure. The 30-second transfer
// timeout limits how long a stalled download can hold a tile in waiting.
QCoro::Task<QPixmap> fetchImage(QNetworkAccessManager* network, qint64 id, QString token) {
    QNetworkRequest request{QUrl(ZuvoConfig::attachmentUrl(id))};
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network->get(request);
    // The reply is a child of the network manager, so if the manager's owning widget is destroyed
    // while the request waits, the reply goes too. The guard stops it being read or freed
    // afterwards.
    QPointer<QNetworkReply> guard(reply);
    co_await awaitReply(reply);
    QPixmap pixmap;
    if (guard) {
        if (reply->error() == QNetworkReply::NoError) {
            pixmap.loadFromData(reply->readAll());
        }
        reply->deleteLater();
    }
    co_return pixmap;
}

// Wheel zooms around the pointer, dragging pans.
class ZoomView final : public QGraphicsView {
  public:
    explicit ZoomView(const QPixmap& pixmap) {
        setScene(new QGraphicsScene(this));
        scene()->addPixmap(pixmap);
        setDragMode(QGraphicsView::ScrollHandDrag);
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setRenderHint(QPainter::SmoothPixmapTransform);
        setLayoutDirection(Qt::LeftToRight);
    }

  protected:
    void wheelEvent(QWheelEvent* event) override {
        // Each wheel notch scales by 1.2 in or out around the pointer. m11 is the current zoom
        // because both axes always scale together. A step that would leave the range 0.05 to 20 is
        // dropped: at 17.28, zooming in would give about 20.7 and nothing happens.
        const double factor = event->angleDelta().y() > 0 ? 1.2 : 1 / 1.2;
        const double scale = transform().m11() * factor;
        if (scale > 0.05 && scale < 20) {
            this->scale(factor, factor);
        }
    }
};

}  // namespace

AuthImage::AuthImage(cells::Scope& scope, qint64 attachmentId, int side, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      id_(attachmentId),
      side_(side),
      network_(new QNetworkAccessManager(this)) {
    setObjectName(QStringLiteral("authImage"));
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // Loading starts as soon as the widget exists. The detached task holds only a QPointer, so its
    // catch can tell whether the widget survived before marking it broken.
    [](QPointer<AuthImage> self) -> QCoro::Task<void> {
        try {
            co_await self->load();
        } catch (...) {
            if (self) {
                self->state_ = State::broken;
                self->update();
            }
        }
    }(this);
}

// A missing or empty token leaves the state at waiting, and requests_ stays 0. Otherwise requests_
// counts the fetch before it starts.
QCoro::Task<void> AuthImage::load() {
    QPointer<AuthImage> self(this);
    auto tokens = scope_.read(tokenStorageProvider);
    const std::optional<QString> token = co_await tokens->read();
    if (!self || !token || token->isEmpty()) {
        co_return;  // no token: the grey square stays and nothing is asked
    }
    token_ = *token;
    ++requests_;
    // The network manager and token are handed over as plain values. After the await only self is
    // checked, and no member is touched before that check.
    QNetworkAccessManager* network = network_;
    const QString bearer = token_;
    QPixmap pixmap = co_await fetchImage(network, id_, bearer);
    if (!self) {
        co_return;
    }
    image_ = pixmap;
    // A null pixmap from fetchImage (network error, undecodable data or lost reply) shows the
    // broken icon, not the grey square.
    state_ = pixmap.isNull() ? State::broken : State::loaded;
    update();
}

// The clip gives every state the same 12-pixel rounded corners. In waiting only the grey fill is
// painted.
void AuthImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect(), 12, 12);
    p.setClipPath(clip);
    p.fillRect(rect(), kTileGrey);
    if (state_ == State::loaded) {
        const QPixmap scaled =
            image_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    } else if (state_ == State::broken) {
        // The icon is a third of the side but never under 16 pixels: side 30 gives 16, side 96
        // gives 32.
        const int s = std::max(16, side_ / 3);
        p.drawPixmap((width() - s) / 2, (height() - s) / 2,
                     iconPixmap(QStringLiteral("broken_image"), QColor(0x6B, 0x75, 0x80), s));
    }
}

void AuthImage::mouseReleaseEvent(QMouseEvent* event) {
    // Clicks do nothing until an image has loaded, so waiting and broken tiles never open the
    // viewer.
    if (event->button() == Qt::LeftButton && state_ == State::loaded) {
        openViewer();
    }
}

void AuthImage::openViewer() {
    // The dialog is parented to the top-level window and frees itself on close. The view starts
    // empty and is filled when its own fetch finishes.
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("imageViewer"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(900, 700);
    auto* layout = new QVBoxLayout(dialog);
    auto* view = new ZoomView(QPixmap());
    layout->addWidget(view);
    dialog->open();
    // The viewer fetches the image itself, the same way, so it works on its own.
    [](QPointer<ZoomView> view, qint64 id, QString token) -> QCoro::Task<void> {
        // The network manager belongs to the view. If the viewer closes before the fetch ends, the
        // manager and reply go with it and the result is dropped through the view check.
        auto* network = new QNetworkAccessManager(view);
        QPixmap pixmap = co_await fetchImage(network, id, token);
        if (view) {
            view->scene()->clear();
            view->scene()->addPixmap(pixmap);
            // fitInView shows the whole image once it is in place; after that the wheel handles
            // zoom.
            view->fitInView(view->scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
        }
    }(view, id_, token_);
}

AuthFileTile::AuthFileTile(cells::Scope& scope, qint64 attachmentId, const QString& contentType,
                           int side, QWidget* parent)
    : QWidget(parent), scope_(scope), id_(attachmentId) {
    setObjectName(QStringLiteral("authFileTile"));
    setFixedSize(side, side);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // An image type gets a single AuthImage filling the tile and returns early, so the tile adds
    // no cursor, background or label of its own.
    if (contentType.startsWith(QLatin1String("image/"))) {
        layout->addWidget(new AuthImage(scope, attachmentId, side));
        return;
    }
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("AuthFileTile { background: %1; border-radius: 12px; }")
                      .arg(kTileGrey.name()));
    auto* icon = new QLabel;
    icon->setPixmap(iconPixmap(QStringLiteral("description"), QColor(0x6B, 0x75, 0x80),
                               std::max(16, side / 3)));
    icon->setAlignment(Qt::AlignCenter);
    auto* word =
        new QLabel(contentType == QLatin1String("application/pdf") ? QStringLiteral("PDF")
                                                                   : QStringLiteral("ملف"));
    word->setObjectName(QStringLiteral("fileKind"));
    word->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(icon);
    layout->addWidget(word);
    layout->addStretch();
}

void AuthFileTile::mouseReleaseEvent(QMouseEvent* event) {
    // An AuthImage child marks an image tile. Those open their own viewer, so only file tiles
    // fetch a link here.
    if (event->button() == Qt::LeftButton && !findChild<AuthImage*>()) {
        [](QPointer<AuthFileTile> self) -> QCoro::Task<void> { co_await self->open(); }(this);
    }
}

// GETs the attachment's link and opens its "url" through the link opener. An exception is reported
// with showError. A missing opener, an empty or invalid url, or a refused open gives the info
// message. Nothing is shown when the tile is gone.
QCoro::Task<void> AuthFileTile::open() {
    QPointer<AuthFileTile> self(this);
    // scope_ is a reference member, so its address is taken while this is alive and used after
    // suspension.
    cells::Scope* scope = &scope_;
    auto client = scope->read(apiClientProvider);
    runtime::LinkOpeningPlugin* opener = linkOpener(*scope);
    const QString path = QStringLiteral("/attachments/%1/link").arg(id_);
    std::exception_ptr failure;
    bool opened = false;
    try {
        const json::Object answer = co_await client->get(path);
        const QUrl url(json::string(answer, "url"));
        if (opener && url.isValid() && !url.isEmpty()) {
            opened = co_await opener->open(url);
        }
    } catch (...) {
        // The exception is only stored here; it is reported once the code is past the self check.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showError(self, failure);
    } else if (!opened) {
        showInfo(self, QStringLiteral("تعذّر فتح الملف."));
    }
}

namespace {

// Shows one caption and line edit per field in list order, each edit named "field-" plus its key,
// followed by an error label and the back and confirm buttons. The optional submit runs before the
// dialog closes.
class FieldsDialog final : public QDialog {
  public:
    FieldsDialog(QWidget* context, const FieldList& fields, const QString& title,
                 const AskFieldsOptions& options)
        : QDialog(context ? context->window() : nullptr), options_(options) {
        setObjectName(QStringLiteral("askFieldsDialog"));
        setWindowTitle(title);
        setLayoutDirection(Qt::RightToLeft);
        setModal(true);
        setMinimumWidth(380);
        auto* layout = new QVBoxLayout(this);
        auto* heading = new QLabel(title);
        heading->setProperty("role", "title");
        layout->addWidget(heading);
        for (const auto& [key, label] : fields) {
            layout->addWidget(new QLabel(label));
            auto* edit = new QLineEdit(options.initial.value(key));
            edit->setObjectName(QStringLiteral("field-") + key);
            if (options.numbers.contains(key)) {
                edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            }
            layout->addWidget(edit);
            edits_.emplace_back(key, edit);
        }
        error_ = new QLabel;
        error_->setObjectName(QStringLiteral("askFieldsError"));
        error_->setWordWrap(true);
        error_->setStyleSheet(QStringLiteral("color: %1;").arg(colors::red.name()));
        error_->hide();
        layout->addWidget(error_);
        auto* buttons = new QHBoxLayout;
        back_ = new QPushButton(QStringLiteral("رجوع"));
        back_->setObjectName(QStringLiteral("askFieldsBack"));
        back_->setProperty("kind", "text");
        confirm_ = new QPushButton(options.confirmLabel);
        confirm_->setObjectName(QStringLiteral("askFieldsConfirm"));
        confirm_->setProperty("kind", "filled");
        confirm_->setDefault(true);
        buttons->addWidget(back_);
        buttons->addWidget(confirm_);
        layout->addLayout(buttons);
        connect(back_, &QPushButton::clicked, this, &QDialog::reject);
        connect(confirm_, &QPushButton::clicked, this, [this] { confirm(); });
    }

    FieldValues values() const {
        FieldValues values;
        for (const auto& [key, edit] : edits_) {
            const QString text = edit->text().trimmed();
            // Every value is trimmed, and keys listed in numbers also go through asciiDigits.
            values.insert(key, options_.numbers.contains(key) ? asciiDigits(text) : text);
        }
        return values;
    }
    // Stays empty unless confirm succeeds. After the dialog closes, askFields reads it to tell
    // confirm from back.
    std::optional<FieldValues> result;

  private:
    void confirm() {
        // With no submit callback, confirm closes at once with the current values.
        if (!options_.submit) {
            result = values();
            accept();
            return;
        }
        // While submit runs both buttons are disabled, which also blocks reject. A failure is
        // turned into a message by messageFor, with a generic fallback, and the dialog stays open
        // with that message under the fields.
        [](QPointer<FieldsDialog> self) -> QCoro::Task<void> {
            self->setBusy(true);
            self->error_->hide();
            // The values are taken before the await, so result holds exactly what was submitted
            // even if the user edits during the wait.
            const FieldValues values = self->values();
            auto submit = self->options_.submit;
            QString message;
            try {
                co_await submit(values);
            } catch (...) {
                message = messageFor(std::current_exception(),
                                     QStringLiteral("حدثت مشكلة. حاول مرة أخرى."));
            }
            if (!self) {
                co_return;
            }
            self->setBusy(false);
            if (message.isEmpty()) {
                self->result = values;
                self->accept();
            } else {
                self->error_->setText(message);
                self->error_->show();
            }
        }(this);
    }
    void setBusy(bool busy) {
        back_->setEnabled(!busy);
        confirm_->setEnabled(!busy);
    }
    // While busy, back is disabled, so Esc and other reject requests are ignored until submit
    // finishes.
    void reject() override {
        if (back_->isEnabled()) {
            QDialog::reject();
        }
    }

    AskFieldsOptions options_;
    std::vector<std::pair<QString, QLineEdit*>> edits_;
    QLabel* error_;
    QPushButton* back_;
    QPushButton* confirm_;
};

}  // namespace

// Returns none when the dialog is destroyed before it finishes. Otherwise result is copied out
// before deleteLater frees the dialog.
QCoro::Task<std::optional<FieldValues>> askFields(QWidget* context, FieldList fields, QString title,
                                                  AskFieldsOptions options) {
    QPointer<FieldsDialog> dialog = new FieldsDialog(context, fields, title, options);
    dialog->open();
    co_await awaitDialog(dialog);
    if (!dialog) {
        co_return std::nullopt;
    }
    std::optional<FieldValues> result = dialog->result;
    dialog->deleteLater();
    co_return result;
}

// POSTs path and follows the same steps as AuthFileTile::open. Reports are skipped when context
// has been destroyed in the meantime.
QCoro::Task<void> openPrintLink(QWidget* context, cells::Scope& scope, QString path) {
    QPointer<QWidget> guard(context);
    auto client = scope.read(apiClientProvider);
    runtime::LinkOpeningPlugin* opener = linkOpener(scope);
    std::exception_ptr failure;
    bool opened = false;
    try {
        const json::Object answer = co_await client->post(path);
        const QUrl url(json::string(answer, "url"));
        if (opener && url.isValid() && !url.isEmpty()) {
            opened = co_await opener->open(url);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return;
    }
    if (failure) {
        showError(guard, failure);
    } else if (!opened) {
        showInfo(guard, QStringLiteral("تعذّر فتح صفحة الطباعة."));
    }
}

// askForReason keeps its dialog open until at least 3 characters remain after trimming, and the
// untrimmed text is what reaches action. Back returns false without running action. If action
// throws, the error is shown only when context still exists, and the result is false.
QCoro::Task<bool> runWithReason(QWidget* context, std::function<QCoro::Task<void>(QString)> action,
                                QString title) {
    QPointer<QWidget> guard(context);
    const std::optional<QString> reason = co_await askForReason(
        context, QStringLiteral("تأكيد"), QStringLiteral("السبب (يصل إلى المريض)"), title, true);
    if (!reason) {
        co_return false;
    }
    std::exception_ptr failure;
    try {
        const QString typed = *reason;
        co_await action(typed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (guard) {
            showError(guard, failure);
        }
        co_return false;
    }
    co_return true;
}

// A missing opener, an exception, and a false answer from the opener all end in the same info
// message, and only while context still exists.
QCoro::Task<void> openWhatsApp(QWidget* context, cells::Scope& scope, QString phone, QString text) {
    QPointer<QWidget> guard(context);
    runtime::LinkOpeningPlugin* opener = linkOpener(scope);
    bool opened = false;
    if (opener) {
        const QUrl url = whatsAppLink(phone, text);
        try {
            opened = co_await opener->open(url);
        } catch (...) {
            opened = false;
        }
    }
    if (!opened && guard) {
        showInfo(guard, QStringLiteral("تعذّر فتح واتساب."));
    }
}

}  // namespace zuvo::ui
