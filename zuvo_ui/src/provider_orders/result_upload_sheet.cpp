/*
 * Implements a modal sheet that collects a result title and up to five PDF or image files for one
 * order, plus the coroutine that opens it. Files accumulate in files_ through pickFiles, showFiles
 * redraws the rows from that vector after every change, and send uploads copies of the title and
 * files through the context's orders repository. On success the dialog is accepted, which makes
 * showResultUploadSheet return true.
 */
#include "provider_orders/result_upload_sheet.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/assets.h"
#include "kit/dialogs.h"
#include "kit/layout.h"
#include "kit/messages.h"
#include "kit/platform.h"
#include "kit/theme.h"
#include "kit/views.h"
#include "models/order_texts.h"

namespace zuvo::ui {

namespace {
const QColor kViolet(0x7B, 0x5C, 0xD6);
}

// Only the order id is kept, the order serving for the default title; the closing showFiles call
// sets the pick button text for an empty list.
ResultUploadSheet::ResultUploadSheet(cells::Scope& scope, OrdersContext context, const Order& order,
                                     QWidget* parent)
    : QDialog(parent), scope_(scope), context_(std::move(context)), orderId_(order.id) {
    setObjectName(QStringLiteral("resultSheet"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setWindowTitle(QStringLiteral("رفع نتيجة"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* handle = new QFrame;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                              .arg(ZuvoTheme::colors(ZuvoTheme::current()).outlineVariant.name()));
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    layout->addWidget(text(QStringLiteral("رفع نتيجة"), 1.2, QFont::Bold));
    layout->addWidget(
        muted(QStringLiteral("ستُحفَظ في الملف الطبي للمريض وسيتمكن من الاطلاع عليها.")));
    layout->addWidget(muted(QStringLiteral("عنوان النتيجة")));
    title_ = new QLineEdit(defaultResultTitle(order));
    title_->setObjectName(QStringLiteral("resultTitle"));
    title_->setMaxLength(150);
    layout->addWidget(title_);
    auto* files = new QWidget;
    list_ = new QVBoxLayout(files);
    list_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(files);
    pick_ = new QPushButton(icon(QStringLiteral("attach_file"), colors::teal, 20), QString());
    pick_->setObjectName(QStringLiteral("pickFilesButton"));
    pick_->setProperty("kind", "outlined");
    connect(pick_, &QPushButton::clicked, this, [this] { pickFiles(); });
    layout->addWidget(pick_);
    layout->addWidget(muted(QStringLiteral("حتى 5 ملفات، والملف الواحد حتى 20 ميجا.")));
    send_ = new BusyButton(
        QStringLiteral("إرسال النتيجة للمريض"), [this] { return send(); }, kViolet);
    send_->setObjectName(QStringLiteral("sendResultButton"));
    layout->addWidget(send_);
    showFiles();
}

// Rebuilds every file row from files_, deferring deletion of old rows; a PDF media type gets a
// document icon, anything else an image icon.
void ResultUploadSheet::showFiles() {
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (size_t i = 0; i < files_.size(); ++i) {
        const UploadFile& f = files_[i];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("fileRow"));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->addWidget(iconBadge(f.mediaType == QLatin1String("application/pdf")
                                    ? QStringLiteral("description")
                                    : QStringLiteral("image"),
                                kViolet, 22));
        auto* name = new QLabel;
        // Long names are cut to 300 pixels with an ellipsis; the tooltip keeps the full name.
        name->setText(name->fontMetrics().elidedText(f.name, Qt::ElideRight, 300));
        name->setToolTip(f.name);
        rl->addWidget(name, 1);
        QLabel* size = muted(fileSizeText(f.bytes.size()));
        size->setObjectName(QStringLiteral("fileSize"));
        rl->addWidget(size);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeFile"));
        remove->setIcon(icon(QStringLiteral("close"), colors::red, 18));
        remove->setToolTip(QStringLiteral("إزالة"));
        // i is the row's index when built; each erase rebuilds all rows, keeping indices aligned
        // with files_, and the bounds check ignores an index past the end.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            if (i < files_.size()) {
                files_.erase(files_.begin() + qsizetype(i));
                showFiles();
            }
        });
        rl->addWidget(remove);
        list_->addWidget(row);
    }
    pick_->setText(files_.empty() ? QStringLiteral("اختيار الملفات (PDF أو صور)")
                                  : QStringLiteral("إضافة ملف"));
}

QCoro::Task<void> ResultUploadSheet::pickFiles() {
    if (int(files_.size()) >= kMaxFiles) {
        showInfo(this, QStringLiteral("الحد الأقصى 5 ملفات."));
        co_return;
    }
    // The picker await can outlive the dialog, so after it the code uses this only once self
    // proves the dialog still exists.
    QPointer<ResultUploadSheet> self(this);
    runtime::FileSelectionPlugin* picker = fileSelection(scope_);
    std::vector<runtime::PickedFile> picked;
    try {
        // A missing picker is thrown so it takes the same catch path and message as a failing one.
        if (!picker) {
            throw runtime::PluginError("no file selection");
        }
        std::vector<runtime::FileFilter> filters{{QStringLiteral("PDF أو صور"),
                                                  {QStringLiteral("pdf"), QStringLiteral("jpg"),
                                                   QStringLiteral("jpeg"), QStringLiteral("png")}}};
        const QString dialogTitle = QStringLiteral("اختر ملفات النتيجة");
        picked = co_await picker->pickFiles(dialogTitle, filters, true);
    } catch (...) {
        if (self) {
            showInfo(self, QStringLiteral("تعذّر فتح الملفات. حاول مجددًا."));
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // The guard above keeps files_ below kMaxFiles, so room is at least one. The cap counts picked
    // entries, not accepted ones: with three files held, room is 2, and a pick of [too large, a,
    // b] rejects the first, accepts a and never looks at b.
    const size_t room = size_t(kMaxFiles) - files_.size();
    std::vector<UploadFile> accepted;
    for (size_t i = 0; i < picked.size() && i < room; ++i) {
        const runtime::PickedFile& f = picked[i];
        if (f.bytes.size() > kMaxBytes) {
            showInfo(this, f.name + QStringLiteral(" أكبر من 20 ميجا."));
            continue;
        }
        // The media type comes from the file name via mimeForFileName, not from the picker.
        accepted.push_back({f.name, f.bytes, mimeForFileName(f.name)});
    }
    files_.insert(files_.end(), accepted.begin(), accepted.end());
    showFiles();
}

QCoro::Task<void> ResultUploadSheet::send() {
    if (title_->text().trimmed().isEmpty()) {
        showInfo(this, QStringLiteral("اكتب عنوان للنتيجة."));
        co_return;
    }
    if (files_.empty()) {
        showInfo(this, QStringLiteral("اختر ملف النتيجة أولًا (PDF أو صورة)."));
        co_return;
    }
    // Everything needed after the upload is copied first, since the dialog may be destroyed while
    // it is pending; afterwards only self, these locals and the copied scope pointer are used.
    QPointer<ResultUploadSheet> self(this);
    auto orders = context_.orders;
    cells::Scope* scope = &scope_;
    const std::vector<UploadFile> files = files_;
    const QString title = title_->text();
    try {
        co_await orders->uploadResult(orderId_, files, title);
    } catch (...) {
        if (self) {
            showError(self, std::current_exception());  // the picked files stay
        }
        co_return;
    }
    refreshProviderOrders(*scope);
    if (self) {
        // The parent is taken before accept so the confirmation appears over the window rather
        // than the closing sheet.
        QWidget* owner = self->parentWidget();
        self->accept();
        showInfo(owner, QStringLiteral("تم إرسال النتيجة لملف المريض الطبي."));
    }
}

QCoro::Task<bool> showResultUploadSheet(QWidget* context, cells::Scope& scope,
                                        OrdersContext ordersContext, Order order) {
    QWidget* window = context ? context->window() : nullptr;
    auto* sheet = new ResultUploadSheet(scope, std::move(ordersContext), order, window);
    if (window) {
        // Rises from the bottom edge, as wide as the content column.
        const int width = qMin(700, window->width());
        // For example, a 1000-pixel window gives a 700-pixel sheet at x = 150; a 500-pixel window
        // gives a full-width sheet, its bottom edge on the window's.
        sheet->resize(width, sheet->sizeHint().height());
        sheet->move(window->mapToGlobal(
            QPoint((window->width() - width) / 2, window->height() - sheet->height())));
    }
    // The sheet may be deleted while the dialog is awaited, so the guard decides whether
    // deleteLater is still needed.
    QPointer<ResultUploadSheet> guard(sheet);
    sheet->open();
    const int result = co_await awaitDialog(sheet);
    if (guard) {
        guard->deleteLater();
    }
    // send calls accept after a successful upload, which is what makes this true.
    co_return result == QDialog::Accepted;
}

}  // namespace zuvo::ui
