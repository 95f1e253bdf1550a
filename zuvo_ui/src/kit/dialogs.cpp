/*
 * Turns Qt dialogs into awaitable coroutines. awaitDialog suspends until the dialog finishes or is
 * destroyed, then yields its result code. The two builders create a modal right-to-left dialog
 * parented to the context's window, open it, await it, and then schedule deletion if it still
 * exists. askForReason uses ReasonDialog, whose accept runs a check that can keep the dialog open.
 */
#include "kit/dialogs.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <coroutine>

namespace zuvo::ui {

namespace {

struct DialogAwaiter {
    QPointer<QDialog> dialog;
    // The result is shared so the signal lambdas can still write it after the awaiter is gone. It
    // stays Rejected when the dialog is destroyed without finishing.
    std::shared_ptr<int> result = std::make_shared<int>(QDialog::Rejected);

    // A dialog that is already gone does not suspend, and the awaiter returns Rejected.
    bool await_ready() const { return !dialog; }
    void await_suspend(std::coroutine_handle<> handle) {
        // Both finished and destroyed can fire for one dialog; this flag lets only the first one
        // resume the coroutine.
        auto resumed = std::make_shared<bool>(false);
        // Resumed from the event loop, never from inside the dialog's own signal or destructor.
        auto resume = [handle, resumed] {
            if (!*resumed) {
                *resumed = true;
                QTimer::singleShot(0, qApp, [handle] { handle.resume(); });
            }
        };
        auto result = this->result;
        // The result code is stored before resuming, so await_resume returns the code the dialog
        // finished with.
        QObject::connect(dialog, &QDialog::finished, qApp, [result, resume](int r) {
            *result = r;
            resume();
        });
        QObject::connect(dialog, &QObject::destroyed, qApp, [resume] { resume(); });
    }
    int await_resume() const { return *result; }
};

QPushButton* textButton(const QString& label, bool danger) {
    auto* b = new QPushButton(label);
    b->setProperty("kind", "text");
    b->setProperty("danger", danger);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QDialog* makeDialog(QWidget* context, const QString& title) {
    // Parenting to the top-level window, not the context widget itself, keeps the dialog owned by
    // that window.
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("dialog"));
    dialog->setWindowTitle(title);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setModal(true);
    dialog->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title);
    heading->setProperty("role", "title");
    QFont f = heading->font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    heading->setFont(f);
    layout->addWidget(heading);
    return dialog;
}

}  // namespace

// Awaiting the dialog directly within this function keeps one awaiter for both builders.
QCoro::Task<int> awaitDialog(QDialog* dialog) {
    DialogAwaiter awaiter{dialog};  // named: g++ 12 destroys a braced temporary twice here
    const int result = co_await awaiter;
    co_return result;
}

QCoro::Task<bool> confirmDialog(QWidget* context, QString message, QString confirmLabel,
                                QString title, bool danger) {
    QDialog* dialog = makeDialog(context, title);
    auto* text = new QLabel(message);
    text->setWordWrap(true);
    dialog->layout()->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* back = textButton(QStringLiteral("رجوع"), false);
    back->setObjectName(QStringLiteral("backButton"));
    QPushButton* confirm = textButton(confirmLabel, danger);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    row->addWidget(back);
    row->addWidget(confirm);
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(row);
    QObject::connect(back, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // The guard reports whether the dialog still exists after the await, for example after its
    // window was closed.
    QPointer<QDialog> guard(dialog);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    if (guard) {
        guard->deleteLater();
    }
    // Any other outcome, including destruction, counts as declined.
    co_return result == QDialog::Accepted;
}

namespace {

// A dialog whose accept can be refused by a check, keeping it open.
class ReasonDialog final : public QDialog {
  public:
    using QDialog::QDialog;
    std::function<bool()> check;
    void accept() override {
        // Without a check, accept behaves as usual.
        if (!check || check()) {
            QDialog::accept();
        }
    }
};

}  // namespace

QCoro::Task<std::optional<QString>> askForReason(QWidget* context, QString confirmLabel,
                                                 QString hint, QString title, bool requiredReason) {
    auto* dialog = new ReasonDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("reasonDialog"));
    dialog->setWindowTitle(title);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setModal(true);
    dialog->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title);
    heading->setProperty("role", "title");
    layout->addWidget(heading);
    auto* field = new QPlainTextEdit;
    field->setObjectName(QStringLiteral("reasonField"));
    field->setPlaceholderText(hint);
    field->setTabChangesFocus(true);
    const int line = field->fontMetrics().lineSpacing();
    // The field is two text lines tall plus 28 pixels.
    field->setFixedHeight(2 * line + 28);
    layout->addWidget(field);
    auto* error = new QLabel;
    error->setObjectName(QStringLiteral("reasonError"));
    error->setProperty("fieldError", true);
    error->hide();
    layout->addWidget(error);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* back = textButton(QStringLiteral("رجوع"), false);
    back->setObjectName(QStringLiteral("backButton"));
    QPushButton* confirm = textButton(confirmLabel, true);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    row->addWidget(back);
    row->addWidget(confirm);
    layout->addLayout(row);

    QObject::connect(field, &QPlainTextEdit::textChanged, dialog, [field, error] {
        // At most 300 characters; typing clears the error.
        const QString text = field->toPlainText();
        // Longer text is cut to 300 characters. The blocker stops setPlainText from re-entering
        // this handler.
        if (text.size() > 300) {
            QSignalBlocker block(field);
            field->setPlainText(text.left(300));
            field->moveCursor(QTextCursor::End);
        }
        error->hide();
    });
    dialog->check = [field, error, requiredReason] {
        // When a reason is required, fewer than three non-space characters refuses the accept and
        // shows the error.
        if (requiredReason && field->toPlainText().trimmed().size() < 3) {
            error->setText(QStringLiteral("اكتب السبب (٣ حروف على الأقل)."));
            error->show();
            return false;
        }
        return true;
    };
    QObject::connect(back, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);

    QPointer<QDialog> guard(dialog);
    dialog->open();
    field->setFocus();
    const int result = co_await awaitDialog(dialog);
    std::optional<QString> reason;
    if (guard) {
        if (result == QDialog::Accepted) {
            // The text is returned as typed, untrimmed. Cancelling or losing the dialog yields no
            // value.
            reason = field->toPlainText();
        }
        guard->deleteLater();
    }
    co_return reason;
}

}  // namespace zuvo::ui
