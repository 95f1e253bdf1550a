#pragma once

#include <QBoxLayout>
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace zuvo::ui {

// A page whose content is a column at most maxWidth wide, centred, scrolling vertically.
struct ScrollPage {
    QWidget* page;
    QVBoxLayout* column;
    QWidget* body;  // the column's widget
};
ScrollPage scrollPage(int maxWidth, QWidget* parent = nullptr, int margin = 16);

// A title bar: the title centred and semi-bold; optional widgets at the start and end.
class AppBar final : public QWidget {
    Q_OBJECT
  public:
    explicit AppBar(const QString& title, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void addLeading(QWidget* w);
    void addAction(QWidget* w);
    QString title() const;

  private:
    QLabel* title_;
    QHBoxLayout* leading_;
    QHBoxLayout* actions_;
};

// A surface card with rounded corners; tint gives a coloured card at the given opacity.
QFrame* card(QWidget* parent = nullptr, const QColor& tint = QColor(), qreal opacity = 0);
QString rgba(const QColor& c, qreal opacity);

// A text label with a few common options.
QLabel* text(const QString& s, qreal scale = 1.0, int weight = -1, const QColor& color = QColor(),
             QWidget* parent = nullptr);
QLabel* muted(const QString& s, QWidget* parent = nullptr);
QLabel* iconBadge(const QString& iconName, const QColor& color, int size);
QFrame* divider(Qt::Orientation orientation = Qt::Horizontal);

// A checkable choice chip (age unit, gender, payment method…); the style sheet marks the chosen
// one.
QToolButton* choiceChip(const QString& label, const QString& objectName);

// The desktop's pull-to-refresh: a refresh button for the title bar, and F5 within owner.
QWidget* refreshButton(QWidget* owner, std::function<void()> action);

}  // namespace zuvo::ui
