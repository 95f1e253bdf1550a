#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace zuvo::ui {

// A labelled text field with a leading icon and its error line. Validation shows the message
// under the field and clears it as soon as the user types.
class TextField final : public QWidget {
    Q_OBJECT
  public:
    using Validator = std::function<std::optional<QString>(const QString&)>;

    TextField(const QString& label, const QString& iconName, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QString value() const { return edit_->text(); }
    void setValue(const QString& v) { edit_->setText(v); }
    void setValidator(Validator v) { validator_ = std::move(v); }
    void setLeftToRight();           // e-mail, phone, password, code
    void setPassword(bool withEye);  // hidden text, with a show/hide button
    // Runs the validator; shows or clears the message; true when acceptable.
    bool validate();
    void setError(const QString& message);
    QString error() const { return error_->isHidden() ? QString() : error_->text(); }

  signals:
    void submitted();

  private:
    QLabel* label_;
    QLineEdit* edit_;
    QLabel* error_;
    Validator validator_;
};

}  // namespace zuvo::ui
