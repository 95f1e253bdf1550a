/*
 * Builds the labelled field: a muted caption, a line edit with an optional leading icon, and a
 * hidden word-wrapped error label, stacked with no margins. validate passes the current text to
 * the optional validator and shows or hides the error line. Typing in the field hides any error
 * that is showing, and Return is re-emitted as submitted. setPassword masks the text and can add a
 * trailing eye action that switches the echo mode back and forth.
 */
#include "kit/form.h"

#include <QAction>
#include <QVBoxLayout>

#include "kit/assets.h"
#include "kit/theme.h"

namespace zuvo::ui {

TextField::TextField(const QString& label, const QString& iconName, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label)), edit_(new QLineEdit), error_(new QLabel) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    label_->setProperty("muted", true);
    layout->addWidget(label_);
    if (!iconName.isEmpty()) {
        edit_->addAction(icon(iconName, ZuvoTheme::colors(ZuvoTheme::current()).muted, 20),
                         QLineEdit::LeadingPosition);
    }
    edit_->setPlaceholderText(label);
    layout->addWidget(edit_);
    error_->setProperty("fieldError", true);
    error_->setWordWrap(true);
    error_->hide();
    layout->addWidget(error_);
    // textEdited fires only on user edits and not on setValue/setText, so a value set from code
    // leaves a shown error in place.
    connect(edit_, &QLineEdit::textEdited, this, [this] { error_->hide(); });
    connect(edit_, &QLineEdit::returnPressed, this, &TextField::submitted);
}

void TextField::setLeftToRight() {
    edit_->setLayoutDirection(Qt::LeftToRight);
    edit_->setAlignment(Qt::AlignLeft);
}

void TextField::setPassword(bool withEye) {
    edit_->setEchoMode(QLineEdit::Password);
    if (!withEye) {
        return;
    }
    // The muted colour is read once and captured, so both eye icons use the theme colour that was
    // current when setPassword was called.
    const QColor color = ZuvoTheme::colors(ZuvoTheme::current()).muted;
    QAction* eye = edit_->addAction(icon(QStringLiteral("visibility"), color, 20),
                                    QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("showPassword"));
    eye->setToolTip(QStringLiteral("إظهار كلمة المرور"));
    connect(eye, &QAction::triggered, this, [this, eye, color] {
        // The state is read before the switch: when the text is masked it becomes visible and the
        // icon turns to visibility_off. A second click reverses both.
        const bool hidden = edit_->echoMode() == QLineEdit::Password;
        edit_->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(icon(hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                          color, 20));
        eye->setToolTip(hidden ? QStringLiteral("إخفاء كلمة المرور")
                               : QStringLiteral("إظهار كلمة المرور"));
    });
}

bool TextField::validate() {
    // Without a validator every text is acceptable, and validate hides any earlier error.
    const std::optional<QString> problem = validator_ ? validator_(edit_->text()) : std::nullopt;
    if (problem) {
        setError(*problem);
        return false;
    }
    error_->hide();
    return true;
}

void TextField::setError(const QString& message) {
    error_->setText(message);
    error_->show();
}

}  // namespace zuvo::ui
