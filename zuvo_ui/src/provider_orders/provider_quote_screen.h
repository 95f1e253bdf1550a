/*
 * Declares QuoteEditor, which edits and sends the quote lines, fee, contract decision and note of
 * one order. Also declares ProviderQuoteScreen, which loads the order and hosts an editor while it
 * is pending.
 */
#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "cells/scope.h"
#include "models/order_texts.h"
#include "repositories.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QButtonGroup;

namespace zuvo::ui {

class AsyncView;
class BusyButton;
class Router;

// The quote editor of a new order: one line per scan, the visit fee, the contract decision, a
// note, the totals, and sending the offer.
class QuoteEditor final : public QWidget {
    Q_OBJECT
  public:
    QuoteEditor(cells::Scope& scope, Router& router, OrdersContext context, const Order& order,
                QWidget* parent = nullptr);

    QCoro::Task<void> send();
    void addLine();
    void removeLine(size_t index);
    // Returns the model itself; changing lines through it neither redraws the cards nor recomputes
    // the totals.
    std::vector<QuoteLine>& lines() { return lines_; }
    QuoteBreakdown totals() const;
    // Takes "accept", "reject" or nullopt; the editor compares against those two strings.
    void setDecision(std::optional<QString> decision);
    int lineCards() const;

  private:
    void rebuildLines();
    void recompute();
    double fee() const;

    cells::Scope& scope_;
    Router& router_;
    OrdersContext context_;
    Order order_;
    std::vector<QuoteLine> lines_;
    std::optional<QString> decision_;
    bool contractPending_ = false;
    QVBoxLayout* linesLayout_;
    // Null when the order has no delivery fee.
    QLineEdit* fee_ = nullptr;
    QPlainTextEdit* note_;
    // Both stay null unless a contract decision is pending.
    QLineEdit* contractReason_ = nullptr;
    QWidget* reasonBox_ = nullptr;
    QLabel* coverRow_;
    QLabel* coverValue_;
    QLabel* patientTotal_;
    BusyButton* send_;
};

class ProviderQuoteScreen final : public QWidget {
    Q_OBJECT
  public:
    ProviderQuoteScreen(cells::Scope& scope, Router& router, OrdersContext context, qint64 orderId,
                        QWidget* parent = nullptr);
    QuoteEditor* editor() const { return editor_; }
    AsyncView* view() const { return view_; }

  private:
    cells::Scope& scope_;
    Router& router_;
    OrdersContext context_;
    AsyncView* view_;
    QVBoxLayout* holder_;
    // At most one of editor_ and changed_ is non-null after the order loads.
    QuoteEditor* editor_ = nullptr;
    QWidget* changed_ = nullptr;
};

}  // namespace zuvo::ui
