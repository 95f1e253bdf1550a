/*
 * Maps location strings to page widgets in one stacked view. Plain routes build a page from the
 * first matching pattern; branch patterns share one shell page, built once, holding a page stack
 * per branch inside branchArea_. stack_ holds top-level pages, the shell at its front when
 * present. go and push first pass a location through the optional redirect hook, and every
 * location change emits locationChanged.
 */
#include "router/router.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/assets.h"
#include "kit/theme.h"
#include "kit/views.h"

namespace zuvo::ui {

namespace {

// Most redirect hops followed for one location, so a redirect cycle cannot hang navigation.
constexpr int kRedirectLimit = 5;

// Fallback when no route matches and no not-found builder is set; shows the missing path and a
// button to "/".
QWidget* defaultNotFound(const RouteState& state, Router* router) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("notFoundPage"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new EmptyState(QStringLiteral("help_outline"),
                                     QStringLiteral("لم نجد هذه الصفحة.\n%1").arg(state.path)));
    auto* home = new QPushButton(QStringLiteral("الرئيسية"));
    home->setObjectName(QStringLiteral("homeButton"));
    home->setProperty("kind", "text");
    QObject::connect(home, &QPushButton::clicked, router, [router] { router->go("/"); });
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

}  // namespace

// view_ starts without a parent; the destructor deletes it only if nobody reparented it.
Router::Router(QObject* parent) : QObject(parent), view_(new QStackedWidget) {
    view_->setObjectName(QStringLiteral("routerView"));
}

Router::~Router() {
    if (view_ && !view_->parent()) {
        delete view_;
    }
}

QWidget* Router::view() const {
    return view_;
}

void Router::addRoute(const QString& pattern, PageBuilder builder) {
    routes_.push_back({pattern, std::move(builder)});
}

bool Router::hasRoute(const QString& path) const {
    if (branchIndexFor(path) >= 0) {
        return true;
    }
    for (const Route& route : routes_) {
        if (match(route.pattern, path)) {
            return true;
        }
    }
    return false;
}

// Replaces the branches, each a pattern plus its first-page builder, and the frame; branch stacks
// reset to one empty stack per branch.
void Router::setShell(std::vector<std::pair<QString, PageBuilder>> branches,
                      std::function<QWidget*(QWidget*)> frame) {
    branches_ = std::move(branches);
    shellFrame_ = std::move(frame);
    branchStacks_.assign(branches_.size(), {});
}

void Router::setRedirect(std::function<std::optional<QString>(const QString&)> redirect) {
    redirect_ = std::move(redirect);
}

void Router::setNotFound(PageBuilder builder) {
    notFound_ = std::move(builder);
}

// Cuts the query and then the fragment: "/a?x=1#h" and "/a#h?x=1" both give "/a".
QString Router::pathOf(const QString& location) {
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    QString path = q < 0 ? location : location.left(q);
    const qsizetype h = path.indexOf(QLatin1Char('#'));
    return h < 0 ? path : path.left(h);
}

// Compares segments one to one with empty ones dropped, so "/a//b/" matches "/a/b". A ':' segment
// takes a decimal number: "/orders/:id" with "/orders/42" gives {id: 42}; "/orders/x" gives
// nullopt.
std::optional<QHash<QString, qint64>> Router::match(const QString& pattern, const QString& path) {
    const QStringList want = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList got = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (want.size() != got.size()) {
        return std::nullopt;
    }
    QHash<QString, qint64> params;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(QLatin1Char(':'))) {
            bool ok = false;
            const qint64 value = got[i].toLongLong(&ok, 10);
            // toLongLong alone accepts a sign, so the digit check rejects "-1" and "+5"; an
            // out-of-range number fails through ok.
            const bool digits =
                !got[i].isEmpty() && std::all_of(got[i].begin(), got[i].end(), [](QChar c) {
                    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                });
            if (!ok || !digits) {
                return std::nullopt;
            }
            params.insert(want[i].mid(1), value);
        } else if (want[i] != got[i]) {
            return std::nullopt;
        }
    }
    return params;
}

// Branches are tried in setShell order and the first match wins; -1 means a plain route.
int Router::branchIndexFor(const QString& path) const {
    for (size_t i = 0; i < branches_.size(); ++i) {
        if (match(branches_[i].first, path)) {
            return int(i);
        }
    }
    return -1;
}

// Applies the hook until it returns nothing, returns its input or five hops are made; nullopt
// means nothing moved. A cycle "/a" to "/b" to "/a" stops at "/b".
std::optional<QString> Router::redirected(const QString& location) const {
    QString current = location;
    bool moved = false;
    for (int i = 0; i < kRedirectLimit && redirect_; ++i) {
        const auto next = redirect_(current);
        if (!next || *next == current) {
            break;
        }
        current = *next;
        moved = true;
    }
    return moved ? std::optional<QString>(current) : std::nullopt;
}

// Plain routes are tried in the order they were added; the first match builds the page with its
// numeric parameters and the extra value.
QWidget* Router::build(const QString& location, const QVariant& extra) {
    RouteState state{location, pathOf(location), {}, extra};
    for (const Route& route : routes_) {
        if (auto params = match(route.pattern, state.path)) {
            state.params = *params;
            return route.builder(state);
        }
    }
    return notFound_ ? notFound_(state) : defaultNotFound(state, this);
}

void Router::clearStack() {
    for (Page& page : stack_) {
        if (page.widget) {
            view_->removeWidget(page.widget);
            page.widget->deleteLater();
        }
    }
    stack_.clear();
    for (auto& branch : branchStacks_) {
        branch.clear();  // their widgets went with the shell page
    }
    branchArea_ = nullptr;
}

// Keeps an existing shell; otherwise drops all pages and builds one empty holder per branch in
// branch order, so holder index equals branch index.
void Router::ensureShell() {
    if (!stack_.empty() && stack_.front().shell) {
        return;
    }
    clearStack();
    branchArea_ = new QStackedWidget;
    branchArea_->setObjectName(QStringLiteral("branchArea"));
    for (size_t i = 0; i < branches_.size(); ++i) {
        auto* holder = new QStackedWidget;
        holder->setObjectName(QStringLiteral("branch%1").arg(i));
        branchArea_->addWidget(holder);
    }
    QWidget* shell = shellFrame_ ? shellFrame_(branchArea_) : branchArea_;
    stack_.push_back({QString(), shell, true});
    view_->addWidget(shell);
}

void Router::showTop() {
    if (!stack_.empty() && stack_.back().widget) {
        view_->setCurrentWidget(stack_.back().widget);
    }
}

void Router::setLocation(const QString& location) {
    if (location_ != location) {
        location_ = location;
        emit locationChanged(location_);
    }
}

// Runs the redirect hook first and shows its result, or the asked location if nothing moved.
void Router::go(const QString& asked) {
    navigateTo(redirected(asked).value_or(asked));
}

// Shows a location the redirect has already settled on; running it again there would repeat its
// side effects (the remembered link).
void Router::navigateTo(const QString& location) {
    // A branch location keeps the shell, drops pages above it and trims that branch to its first
    // page, building one only if none exists; any other location replaces the whole stack, shell
    // included.
    const QString path = pathOf(location);
    const int branch = branchIndexFor(path);
    if (branch >= 0) {
        ensureShell();
        // Pages above the shell go; the branch shows its first page.
        while (stack_.size() > 1) {
            Page top = stack_.back();
            stack_.pop_back();
            if (top.widget) {
                view_->removeWidget(top.widget);
                top.widget->deleteLater();
            }
        }
        auto* holder = static_cast<QStackedWidget*>(branchArea_->widget(branch));
        auto& pages = branchStacks_[size_t(branch)];
        while (pages.size() > 1) {
            if (pages.back().widget) {
                holder->removeWidget(pages.back().widget);
                pages.back().widget->deleteLater();
            }
            pages.pop_back();
        }
        if (pages.empty()) {
            QWidget* root =
                branches_[size_t(branch)].second(RouteState{location, path, {}, QVariant()});
            holder->addWidget(root);
            pages.push_back({branches_[size_t(branch)].first, root, false});
        }
        holder->setCurrentWidget(pages.back().widget);
        branchArea_->setCurrentIndex(branch);
        // The shell entry records the latest branch location, so popping back to the shell
        // restores it.
        stack_.front().location = location;
        const bool changed = branch_ != branch;
        branch_ = branch;
        showTop();
        setLocation(location);
        if (changed) {
            emit branchChanged(branch_);
        }
        return;
    }
    clearStack();
    QWidget* page = build(location, QVariant());
    stack_.push_back({location, page, false});
    view_->addWidget(page);
    showTop();
    setLocation(location);
}

// A redirected or branch location is shown through navigateTo, dropping extra; otherwise a new
// page goes on top of the current stack.
void Router::push(const QString& asked, const QVariant& extra) {
    if (auto other = redirected(asked)) {
        navigateTo(*other);
        return;
    }
    if (branchIndexFor(pathOf(asked)) >= 0) {
        navigateTo(asked);
        return;
    }
    QWidget* page = build(asked, extra);
    stack_.push_back({asked, page, false});
    view_->addWidget(page);
    showTop();
    setLocation(asked);
}

// Popping is possible with a page above the bottom one, or, at the shell alone, with more than one
// page in the current branch.
bool Router::canPop() const {
    if (stack_.size() > 1) {
        return true;
    }
    return !stack_.empty() && stack_.front().shell && branchStacks_[size_t(branch_)].size() > 1;
}

// Removes the top-level page first; only with the shell alone does it pop within the current
// branch, keeping its first page. A single plain page stays.
void Router::pop() {
    if (stack_.size() > 1) {
        Page top = stack_.back();
        stack_.pop_back();
        if (top.widget) {
            view_->removeWidget(top.widget);
            top.widget->deleteLater();
        }
        showTop();
        setLocation(stack_.back().location);
        return;
    }
    if (!stack_.empty() && stack_.front().shell) {
        auto& pages = branchStacks_[size_t(branch_)];
        if (pages.size() > 1) {
            auto* holder = static_cast<QStackedWidget*>(branchArea_->widget(branch_));
            holder->removeWidget(pages.back().widget);
            pages.back().widget->deleteLater();
            pages.pop_back();
            holder->setCurrentWidget(pages.back().widget);
            setLocation(pages.back().location);
        }
    }
}

// Re-evaluates the redirect for the current location, or "/" if none, and navigates only if it
// moves.
void Router::refresh() {
    const QString current = location_.isEmpty() ? QStringLiteral("/") : location_;
    if (auto other = redirected(current)) {
        navigateTo(*other);
    }
}

QString Router::location() const {
    return location_;
}

// Out-of-range indices are ignored; reselecting the shown branch resets it to its first page, and
// another branch goes to its first page's location, which is its pattern.
void Router::selectBranch(int index) {
    if (index < 0 || size_t(index) >= branches_.size()) {
        return;
    }
    if (index == branch_ && !stack_.empty() && stack_.front().shell) {
        go(branches_[size_t(index)].first);  // back to the branch's first page
        return;
    }
    const auto& pages = branchStacks_[size_t(index)];
    go(pages.empty() ? branches_[size_t(index)].first : pages.front().location);
}

// With the shell alone on top, the current page is the top of the current branch's stack, or null
// if that branch is empty.
QWidget* Router::currentPage() const {
    if (stack_.empty()) {
        return nullptr;
    }
    if (stack_.size() == 1 && stack_.front().shell) {
        const auto& pages = branchStacks_[size_t(branch_)];
        return pages.empty() ? nullptr : pages.back().widget.data();
    }
    return stack_.back().widget;
}

// Returns null when a back step exists; otherwise a home button to "/", whose QPointer makes a
// click after the router's deletion do nothing.
QWidget* backOrHome(Router& router, QWidget* parent) {
    if (router.canPop()) {
        return nullptr;
    }
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("homeButton"));
    button->setIcon(
        icon(QStringLiteral("home"), ZuvoTheme::colors(ZuvoTheme::current()).titleText));
    button->setToolTip(QStringLiteral("الرئيسية"));
    QPointer<Router> r(&router);
    QObject::connect(button, &QToolButton::clicked, button, [r] {
        if (r) {
            r->go(QStringLiteral("/"));
        }
    });
    return button;
}

QWidget* navigationButton(Router& router, QWidget* parent) {
    if (!router.canPop()) {
        return backOrHome(router, parent);
    }
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("backButton"));
    // The arrow points to the start side, which is the right in Arabic.
    button->setIcon(
        icon(QStringLiteral("arrow_forward"), ZuvoTheme::colors(ZuvoTheme::current()).titleText));
    button->setToolTip(QStringLiteral("رجوع"));
    button->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    QPointer<Router> r(&router);
    QObject::connect(button, &QToolButton::clicked, button, [r] {
        if (r) {
            r->pop();
        }
    });
    return button;
}

}  // namespace zuvo::ui
