#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <functional>

#include "cells/async_value.h"

namespace zuvo::ui {

// A turning arc: the one progress indicator of the application.
class Spinner final : public QWidget {
    Q_OBJECT
  public:
    explicit Spinner(int size = 36, qreal stroke = 3.5, QColor color = QColor(),
                     QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }

  private:
    int size_;
    qreal stroke_;
    QColor color_;
    int angle_ = 0;
    QTimer timer_;
};

// A spinner centred in the space it is given.
QWidget* centredSpinner(QWidget* parent = nullptr);

class ErrorRetry final : public QWidget {
    Q_OBJECT
  public:
    ErrorRetry(const QString& message, std::function<void()> retry, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    void setRetry(std::function<void()> retry) { retry_ = std::move(retry); }
    QString message() const { return label_->text(); }

  private:
    QLabel* label_;
    std::function<void()> retry_;
};

class EmptyState final : public QWidget {
    Q_OBJECT
  public:
    EmptyState(const QString& iconName, const QString& text, QWidget* parent = nullptr);
};

class SectionTitle final : public QLabel {
    Q_OBJECT
  public:
    SectionTitle(const QString& text, int inset, QWidget* parent = nullptr);
};

// Shows a cell's asynchronous value: a spinner while the first load runs, an error view with a
// retry on failure, and the content as soon as there is data — also while a reload runs.
class AsyncView final : public QStackedWidget {
    Q_OBJECT
  public:
    // content stays owned by the view and is shown whenever there is data.
    AsyncView(QWidget* content, std::function<void()> retry, QWidget* parent = nullptr);

    template <class T>
    void setValue(const cells::AsyncValue<T>& value, const std::function<void(const T&)>& apply,
                  const QString& fallbackMessage = QString()) {
        if (value.hasError()) {
            showError(value.errorMessage(fallbackMessage.isEmpty() ? ApiException::kGeneric
                                                                   : fallbackMessage));
        } else if (value.value()) {
            apply(*value.value());
            showContent();
        } else {
            showLoading();
        }
    }

    void showLoading();
    void showError(const QString& message);
    void showContent();
    QWidget* content() const { return content_; }
    ErrorRetry* errorView() const { return error_; }
    bool isShowingContent() const { return currentWidget() == content_; }
    bool isShowingSpinner() const { return currentWidget() == loading_; }

  private:
    QWidget* loading_;
    ErrorRetry* error_;
    QWidget* content_;
};

// A filled button that runs an asynchronous action and shows a small spinner while it runs.
class BusyButton final : public QPushButton {
    Q_OBJECT
  public:
    using Action = std::function<QCoro::Task<void>()>;
    BusyButton(const QString& label, Action action, QColor color = QColor(),
               QWidget* parent = nullptr);

    // Runs the action as a click does; a failure reaches the awaiting caller.
    QCoro::Task<void> press();
    bool isBusy() const { return busy_; }
    void setAction(Action action) { action_ = std::move(action); }

  private:
    void setBusy(bool busy);

    QString label_;
    Action action_;
    bool busy_ = false;
    Spinner* spinner_;
};

// "prefix h:mm:ss" (or "prefix mm:ss" under an hour) until the deadline, then the expired text;
// refreshed every second while shown.
class CountdownText final : public QLabel {
    Q_OBJECT
  public:
    CountdownText(QDateTime deadline, QString prefix, QString expiredText,
                  QWidget* parent = nullptr);
    static QString textFor(const QDateTime& deadline, const QDateTime& now, const QString& prefix,
                           const QString& expiredText);
    void refresh();

  protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override { timer_.stop(); }

  private:
    QDateTime deadline_;
    QString prefix_, expired_;
    QTimer timer_;
};

// The brand image of a facility kind ("radiology") as a square; an empty square when missing.
class ZuvoLogo final : public QLabel {
    Q_OBJECT
  public:
    ZuvoLogo(const QString& kindWord, int size, QWidget* parent = nullptr);
};

}  // namespace zuvo::ui
