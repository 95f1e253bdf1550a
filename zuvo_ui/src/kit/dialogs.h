#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QString>
#include <optional>

class QWidget;

namespace zuvo::ui {

// Waits for a dialog opened with open(): its result, or Rejected when it (or its parent) went away.
QCoro::Task<int> awaitDialog(QDialog* dialog);

// True when the confirm button was pressed; false for "رجوع", Esc or closing the dialog.
QCoro::Task<bool> confirmDialog(QWidget* context, QString message, QString confirmLabel,
                                QString title, bool danger = true);

// The typed reason as it is (untrimmed, possibly empty), or none for "رجوع". With requiredReason
// the dialog stays open until at least 3 characters remain after trimming.
QCoro::Task<std::optional<QString>> askForReason(QWidget* context, QString confirmLabel,
                                                 QString hint, QString title,
                                                 bool requiredReason = false);

}  // namespace zuvo::ui
