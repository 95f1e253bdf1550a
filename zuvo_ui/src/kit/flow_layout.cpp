/*
 * Places its items left to right in rows, starting a new row when the next item would run past the
 * available width, and mirrors each row for a right-to-left parent. One routine, arrange, does
 * both jobs: it measures the height needed for a width (heightForWidth) and it places the items
 * (setGeometry). The layout owns its items and deletes them when it is destroyed.
 */
#include "kit/flow_layout.h"

#include <QWidget>

namespace zuvo::ui {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) {
        size = size.expandedTo(item->minimumSize());
    }
    return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Every item gets its size hint. For example, with width 100, gap 12 and items 40 wide, items go
// at x 0 and 52, and the third (104 + 40 > 100) wraps. The returned height runs from the top
// through the last row.
int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        // The x > 0 test puts the first item of each row in place even when it is wider than the
        // rect, so an item can never leave a row empty.
        if (x > 0 && x + hint.width() > rect.width()) {
            x = 0;
            y += rowHeight + gap_;
            rowHeight = 0;
        }
        if (apply) {
            // Mirrors the offset from the right edge. With rect x 0 and width 100, an item 40 wide
            // at x 0 lands at left 60.
            const int left = rtl ? rect.right() + 1 - x - hint.width() : rect.x() + x;
            item->setGeometry(QRect(QPoint(left, y), hint));
        }
        x += hint.width() + gap_;
        rowHeight = qMax(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y();
}

}  // namespace zuvo::ui
