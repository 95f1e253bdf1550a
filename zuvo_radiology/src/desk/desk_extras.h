#pragma once

// The desk's extra visit data: the controller that holds it, the form section that edits it and
// the age-unit choice beside the age field.

#include <QObject>
#include <QWidget>
#include <optional>

#include "desk/desk_logic.h"

class QLineEdit;
class QCheckBox;
class QLabel;
class QToolButton;
class QButtonGroup;
class QComboBox;

namespace zuvo::desk {

// Listeners are told (changed) after every change.
class DeskExtrasController final : public QObject {
    Q_OBJECT
  public:
    explicit DeskExtrasController(QObject* parent = nullptr) : QObject(parent) {}

    const DeskExtras& state() const { return state_; }
    json::Object toJson(const json::Object* company) const { return state_.toJson(company); }
    std::optional<QString> problem() const { return state_.problem(); }

    // Applies one change and notifies when anything changed.
    void update(const std::function<void(DeskExtras&)>& change);
    void clear();

  signals:
    void changed();

  private:
    DeskExtras state_;
};

// Three units, always one chosen, no check mark.
class AgeUnitPicker final : public QWidget {
    Q_OBJECT
  public:
    explicit AgeUnitPicker(DeskExtrasController* controller, QWidget* parent = nullptr);

  private:
    void sync();
    DeskExtrasController* controller_;
    QButtonGroup* group_;
};

// The section under the company: discount card or company grade, employer, referral letter and
// terms; the result time and delivery; and the collapsed "بيانات إضافية".
class DeskExtrasFields final : public QWidget {
    Q_OBJECT
  public:
    DeskExtrasFields(DeskExtrasController* controller, std::optional<json::Object> company,
                     QWidget* parent = nullptr);

  private:
    void sync();
    void pickReadyTime();
    QLineEdit* bound(const QString& objectName, QString DeskExtras::*field);

    DeskExtrasController* controller_;
    std::optional<json::Object> company_;
    std::vector<std::pair<QLineEdit*, QString DeskExtras::*>> edits_;
    QComboBox* grade_ = nullptr;
    QCheckBox* letter_ = nullptr;
    QLabel* readyText_;
    QToolButton* readyButton_;
    QButtonGroup* delivery_;
    QComboBox* heard_;
    QWidget* more_;
    QToolButton* moreToggle_;
};

}  // namespace zuvo::desk
