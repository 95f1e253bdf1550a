/*
 * Small widget factories that screens share: a scrolling page with a centred column of capped
 * width, an app bar with leading widgets, a centred title and trailing actions, and helpers for
 * cards, wrapped labels, icon badges, dividers, checkable chips and a refresh button. Each call
 * returns a new widget for the caller to place. Styling mostly goes through dynamic properties
 * such as muted, card and kind, and object names. Inline style sheets appear only for tints and
 * explicit colours.
 */
#include "kit/layout.h"

#include <QShortcut>
#include <QToolButton>

#include "kit/assets.h"
#include "kit/theme.h"

namespace zuvo::ui {

// Nesting runs page, then scroll area, then holder (with margin on all sides), then stretch, body,
// stretch. The scroll area resizes holder to its viewport, body stops at maxWidth, and the
// stretches take the rest so the column stays centred. Content goes into the returned column,
// spaced 12 apart.
ScrollPage scrollPage(int maxWidth, QWidget* parent, int margin) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("page"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(margin, margin, margin, margin);
    auto* body = new QWidget;
    body->setMaximumWidth(maxWidth);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    row->addStretch();
    row->addWidget(body, 1);
    row->addStretch();
    scroll->setWidget(holder);
    return {page, column, body};
}

AppBar::AppBar(const QString& title, QWidget* parent)
    : QWidget(parent),
      title_(new QLabel(title)),
      leading_(new QHBoxLayout),
      actions_(new QHBoxLayout) {
    setObjectName(QStringLiteral("appBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    title_->setObjectName(QStringLiteral("appBarTitle"));
    title_->setProperty("role", "title");
    QFont f = title_->font();
    // The title is drawn at 1.25 times the default point size and demibold.
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setWeight(QFont::DemiBold);
    title_->setFont(f);
    title_->setAlignment(Qt::AlignCenter);
    auto* leadingBox = new QWidget;
    leadingBox->setLayout(leading_);
    leading_->setContentsMargins(0, 0, 0, 0);
    auto* actionsBox = new QWidget;
    actionsBox->setLayout(actions_);
    actions_->setContentsMargins(0, 0, 0, 0);
    // Both side boxes get stretch 1, so they share the spare width equally and the title stays
    // centred however many widgets each side holds.
    row->addWidget(leadingBox, 1, Qt::AlignLeading);
    row->addWidget(title_, 0);
    row->addWidget(actionsBox, 1, Qt::AlignTrailing);
    setMinimumHeight(52);
}

void AppBar::setTitle(const QString& title) {
    title_->setText(title);
}

QString AppBar::title() const {
    return title_->text();
}

// A null widget is ignored here and in addAction, so callers can pass an optional button without
// checking it.
void AppBar::addLeading(QWidget* w) {
    if (w) {
        leading_->addWidget(w);
    }
}

void AppBar::addAction(QWidget* w) {
    if (w) {
        actions_->addWidget(w);
    }
}

// Formats a colour for style sheets. For example, (255, 0, 0) at 0.12 gives "rgba(255,0,0,0.12)".
// The colour's own alpha is not used.
QString rgba(const QColor& c, qreal opacity) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(opacity);
}

QFrame* card(QWidget* parent, const QColor& tint, qreal opacity) {
    auto* f = new QFrame(parent);
    f->setProperty("card", true);
    // The default QColor is invalid, so a card with no tint only gets the card property. A tinted
    // card gets an object name so its selector matches that frame and not nested QFrames.
    if (tint.isValid()) {
        f->setObjectName(QStringLiteral("tintedCard"));
        f->setStyleSheet(
            QStringLiteral("QFrame#tintedCard { background: %1; border-radius: 12px; }")
                .arg(rgba(tint, opacity)));
    }
    return f;
}

QLabel* text(const QString& s, qreal scale, int weight, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setWordWrap(true);
    QFont f = l->font();
    // With scale 1.0 and weight 0 the font stays as it is. A positive weight is cast straight to
    // QFont::Weight, so for example 600 means DemiBold.
    if (scale != 1.0) {
        f.setPointSizeF(f.pointSizeF() * scale);
    }
    if (weight > 0) {
        f.setWeight(QFont::Weight(weight));
    }
    l->setFont(f);
    if (color.isValid()) {
        l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    }
    return l;
}

QLabel* muted(const QString& s, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setWordWrap(true);
    l->setProperty("muted", true);
    return l;
}

QLabel* iconBadge(const QString& iconName, const QColor& color, int size) {
    auto* l = new QLabel;
    l->setPixmap(iconPixmap(iconName, color, size));
    l->setFixedSize(size, size);
    return l;
}

QFrame* divider(Qt::Orientation orientation) {
    auto* line = new QFrame;
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    // The divider takes the current theme's outlineVariant colour once, when it is created.
    line->setStyleSheet(QStringLiteral("color: %1;")
                            .arg(ZuvoTheme::colors(ZuvoTheme::current()).outlineVariant.name()));
    return line;
}

QToolButton* choiceChip(const QString& label, const QString& objectName) {
    auto* b = new QToolButton;
    b->setText(label);
    b->setObjectName(objectName);
    b->setCheckable(true);
    b->setProperty("kind", "chip");
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A click and F5 both run action. The shortcut lives on owner with WidgetWithChildrenShortcut, so
// F5 works only while focus is inside owner. Both connections use owner as context and stop when
// it is destroyed. The button has no parent until the caller places it.
QWidget* refreshButton(QWidget* owner, std::function<void()> action) {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("refreshButton"));
    button->setIcon(
        icon(QStringLiteral("refresh"), ZuvoTheme::colors(ZuvoTheme::current()).titleText));
    button->setToolTip(QStringLiteral("تحديث (F5)"));
    QObject::connect(button, &QToolButton::clicked, owner, action);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), owner);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(f5, &QShortcut::activated, owner, action);
    return button;
}

}  // namespace zuvo::ui
