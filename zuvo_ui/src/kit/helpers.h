#pragma once

// Helpers shared by screens of several subsystems: attachment views, the field dialog, print
// links, reasoned actions and WhatsApp chats. The data side (paymentLine, the WhatsApp address,
// _couriersProvider) is in zuvo_core's screen_helpers.h.

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "cells/scope.h"
#include "screen_helpers.h"  // zuvo_core: paymentLine, whatsAppLink, _couriersProvider

class QNetworkAccessManager;

namespace zuvo::ui {

// An attachment image for a signed-in user: a grey rounded square until the token is read (and
// for good without one, with no request), then the image fetched with the bearer header, scaled
// to cover the square; a broken-image icon when it cannot be loaded. A click opens it in a
// pan-and-zoom viewer.
class AuthImage final : public QWidget {
    Q_OBJECT
  public:
    AuthImage(cells::Scope& scope, qint64 attachmentId, int side, QWidget* parent = nullptr);

    enum class State { waiting, loaded, broken };
    State state() const { return state_; }
    int requests() const { return requests_; }
    const QPixmap& image() const { return image_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    QCoro::Task<void> load();
    void openViewer();

    cells::Scope& scope_;
    qint64 id_;
    int side_;
    State state_ = State::waiting;
    int requests_ = 0;
    QString token_;
    QPixmap image_;
    QNetworkAccessManager* network_;
};

// An attachment by content type: images as AuthImage; other files as a tile ("PDF" or "ملف")
// that opens the file's signed link in the external application.
class AuthFileTile final : public QWidget {
    Q_OBJECT
  public:
    AuthFileTile(cells::Scope& scope, qint64 attachmentId, const QString& contentType, int side,
                 QWidget* parent = nullptr);
    QCoro::Task<void> open();

  protected:
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    cells::Scope& scope_;
    qint64 id_;
};

using FieldList = std::vector<std::pair<QString, QString>>;  // key, label; in display order
using FieldValues = QHash<QString, QString>;

struct AskFieldsOptions {
    QHash<QString, QString> initial;
    QSet<QString> numbers;
    QString confirmLabel = QStringLiteral("حفظ");
    // Runs before the dialog closes; a failure keeps it open with the message under the fields.
    std::function<QCoro::Task<void>(FieldValues)> submit;
};

// One field per entry; the trimmed values (numeric fields in ASCII digits), or none for "رجوع".
QCoro::Task<std::optional<FieldValues>> askFields(QWidget* context, FieldList fields, QString title,
                                                  AskFieldsOptions options = {});

// POSTs path, opens the answer's "url" in the browser; reports what went wrong while context is
// still shown.
QCoro::Task<void> openPrintLink(QWidget* context, cells::Scope& scope, QString path);

// Asks a mandatory reason, then runs the action with it; true only when it ran and succeeded.
QCoro::Task<bool> runWithReason(QWidget* context, std::function<QCoro::Task<void>(QString)> action,
                                QString title);

// Opens a WhatsApp chat with the phone number, the text already typed.
QCoro::Task<void> openWhatsApp(QWidget* context, cells::Scope& scope, QString phone, QString text);

}  // namespace zuvo::ui
