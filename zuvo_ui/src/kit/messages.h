#pragma once

#include <QString>
#include <exception>

class QWidget;

namespace zuvo::ui {

// One snack bar per window, shown for 4 seconds; a new one hides the one showing at once.
// Nothing is shown when context is null or its window is gone.
void showError(QWidget* context, std::exception_ptr failure);
void showInfo(QWidget* context, const QString& text);

// The snack bar showing in context's window, or null (for tests and screenshots).
QWidget* currentSnackBar(QWidget* context);

}  // namespace zuvo::ui
